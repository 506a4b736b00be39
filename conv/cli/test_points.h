#pragma once
// Named points of qxtconv's work where a test build stops to be
// interrupted, or throws: the build of the program made for the interrupt
// tests (QX_TEST_POINTS) waits at the point the test names until the
// interrupt has arrived, after creating a file that tells the test it is
// there, or throws at the point named for that. The program that is
// shipped has none of this: the calls are empty.
namespace qx::conv {

#ifdef QX_TEST_POINTS
void TestPoint(const char* name, long number = 0);
#else
inline void TestPoint(const char*, long = 0) {}
#endif

}  // namespace qx::conv

/* A host program of the converter library: initialises the converter,
 * converts one label template into a download file and, when the library
 * reports a failure, prints the code TcGetLastError gives.
 *
 *   host TEMPLATE.ltx OUT.xb3
 *
 * Exit status: 0 on success, 1 when the library reports failure, 2 for a
 * usage error. Built against the installed SDK (README.md). */
#include <stdio.h>

#include "qxtconv.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    (void)fprintf(stderr, "usage: %s TEMPLATE.ltx OUT.xb3\n", argc > 0 ? argv[0] : "host");
    return 2;
  }
  /* Reads the model data files of the printer-driver directory. */
  (void)Initialize("");
  if (!CnvLtxToXb3(argv[1], argv[2])) {
    (void)fprintf(stderr, "%s: conversion failed, TcGetLastError() = %d\n", argv[1], (int)TcGetLastError());
    return 1;
  }
  (void)printf("%s -> %s\n", argv[1], argv[2]);
  return 0;
}

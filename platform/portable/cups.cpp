/*
 * Fetches the printer queues from the CUPS scheduler over one HTTP connection, opened and closed
 * within a single call, and derives a driver name from what a queue reports. The flat attribute
 * list of the IPP answer is cut into printers at its nameless separators, each giving one Queue.
 * DriverName and DriverNameOrigin then work on such a Queue alone, without asking the scheduler
 * again.
 */
#include "cups.h"

#include <cups/cups.h>

#include <cstring>

#include "qx/platform/ascii_text.h"

namespace qx::cups {
namespace {

// Names and models lose the blanks around them (spaces and tabs only).
std::string Trim(std::string_view text) { return std::string(qx::text::Trim(text, " \t")); }

// The null check matters because a std::string must not be built from a null pointer; an attribute
// without a string value reads as empty.
std::string Text(ipp_attribute_t* attr) {
  const char* s = ippGetString(attr, 0, nullptr);
  return s != nullptr ? s : "";
}

}  // namespace

std::string ServerName() {
  const char* server = cupsServer();
  return server != nullptr ? server : "";
}

std::optional<std::vector<Queue>> Queues(std::string* error, int timeoutMs, bool* reached) {
  if (reached != nullptr) *reached = false;
  // A zero or negative timeout becomes 1 ms, so the connection and the request both get a positive
  // limit.
  if (timeoutMs < 1) timeoutMs = 1;
  std::string server = ServerName();
  http_t* http =
      httpConnect2(server.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs, nullptr);
  if (http == nullptr) {
    if (error != nullptr) {
      *error = "the CUPS scheduler at " + server + " cannot be reached (" + cupsLastErrorString() + ")";
    }
    return std::nullopt;
  }
  // Set before the request is sent, so a caller can tell a scheduler that does not answer properly
  // from one that cannot be reached.
  if (reached != nullptr) *reached = true;
  // The unit changes here from milliseconds to seconds: 5000 gives 5.0.
  httpSetTimeout(http, timeoutMs / 1000.0, nullptr, nullptr);
  static const char* const kAttributes[] = {"printer-name",    "printer-make-and-model",    "device-uri",
                                            "printer-state",   "printer-is-accepting-jobs", "printer-type",
                                            "qx-model-default"};
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(sizeof(kAttributes) / sizeof(kAttributes[0])), nullptr, kAttributes);
  // cupsDoRequest frees the request itself, so only the response is deleted below.
  ipp_t* response = cupsDoRequest(http, request, "/");
  ipp_status_t status = cupsLastError();
  std::optional<std::vector<Queue>> queues;
  if (response != nullptr &&
      (status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_FOUND)) {
    // "not found" is the scheduler's answer when it has no queues at all.
    queues.emplace();
    Queue queue;
    bool isClass = false;
    // Closes the printer collected so far and resets both variables, so that no value leaks into
    // the next one. A queue without a name, as before the first printer, is dropped, and so is a
    // class.
    auto finish = [&] {
      if (!queue.name.empty() && !isClass) queues->push_back(queue);
      queue = Queue{};
      isClass = false;
    };
    for (ipp_attribute_t* attr = ippFirstAttribute(response); attr != nullptr;
         attr = ippNextAttribute(response)) {
      const char* name = ippGetName(attr);
      if (name == nullptr) {  // a separator between two printers
        finish();
        continue;
      }
      if (ippGetGroupTag(attr) != IPP_TAG_PRINTER) continue;
      if (std::strcmp(name, "printer-name") == 0) {
        queue.name = Text(attr);
      } else if (std::strcmp(name, "printer-make-and-model") == 0) {
        queue.makeAndModel = Text(attr);
      } else if (std::strcmp(name, "device-uri") == 0) {
        queue.deviceUri = Text(attr);
      } else if (std::strcmp(name, "qx-model-default") == 0) {
        // Trimmed here because DriverName tests this field for emptiness: an option of blanks only
        // counts as not set.
        queue.qxModel = Trim(Text(attr));
      } else if (std::strcmp(name, "printer-state") == 0) {
        queue.state = ippGetInteger(attr, 0);
      } else if (std::strcmp(name, "printer-is-accepting-jobs") == 0) {
        queue.accepting = ippGetBoolean(attr, 0) != 0;
      } else if (std::strcmp(name, "printer-type") == 0) {
        isClass = (ippGetInteger(attr, 0) & CUPS_PRINTER_CLASS) != 0;
      }
    }
    // The last printer has no separator after it, so it is added here.
    finish();
  } else if (error != nullptr) {
    *error = "the CUPS scheduler at " + server + " did not list its printers (" + cupsLastErrorString() + ")";
  }
  ippDelete(response);
  httpClose(http);
  return queues;
}

// Trimming comes first, so a blank at the end does not make the last word empty. In "Corvell
// QX-7100" the last blank is at index 7 and the name starts at 8; a text of one word is returned
// whole.
std::string DriverName(const Queue& queue) {
  if (!queue.qxModel.empty()) return queue.qxModel;
  std::string text = Trim(queue.makeAndModel);
  auto blank = text.find_last_of(" \t");
  return blank == std::string::npos ? text : text.substr(blank + 1);
}

// Must test the same condition as DriverName, or the origin shown would not fit the name.
std::string DriverNameOrigin(const Queue& queue) {
  if (!queue.qxModel.empty()) return "the queue option qx-model";
  return "the last word of the make-and-model \"" + queue.makeAndModel + "\"";
}

}  // namespace qx::cups

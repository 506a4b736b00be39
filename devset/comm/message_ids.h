#pragma once
// Message ids: the result of every operation of the settings tool and, at
// the same time, the string-table id of the text shown for it.
#include <cstdint>

#include "res/resource.h"

namespace qx::devset::msg {

inline constexpr std::int32_t kNotAdministrator = IDS_NOT_ADMINISTRATOR;
inline constexpr std::int32_t kPrinterNotFound = IDS_PRINTER_NOT_FOUND;
inline constexpr std::int32_t kNoCompatiblePrinter = IDS_NO_COMPATIBLE_PRINTER;
inline constexpr std::int32_t kStartupReadFailed = IDS_STARTUP_READ_FAILED;
inline constexpr std::int32_t kStartupUsePrevious = IDS_STARTUP_USE_PREVIOUS;
inline constexpr std::int32_t kStartupLastFileUnreadable = IDS_STARTUP_LAST_FILE_UNREADABLE;
inline constexpr std::int32_t kStartupUseDefaults = IDS_STARTUP_USE_DEFAULTS;
inline constexpr std::int32_t kCurrentFailed = IDS_CURRENT_FAILED;
inline constexpr std::int32_t kApplyFailed = IDS_APPLY_FAILED;
inline constexpr std::int32_t kSendFailed = IDS_SEND_FAILED;
inline constexpr std::int32_t kStartupNotUsb = IDS_STARTUP_NOT_USB;
inline constexpr std::int32_t kNotUsb = IDS_NOT_USB;
inline constexpr std::int32_t kNotApplied = IDS_NOT_APPLIED;
inline constexpr std::int32_t kWrongModel = IDS_WRONG_MODEL;
inline constexpr std::int32_t kFileOpenFailed = IDS_FILE_OPEN_FAILED;
inline constexpr std::int32_t kImportUnreadable = IDS_IMPORT_UNREADABLE;
inline constexpr std::int32_t kFileSaveFailed = IDS_FILE_SAVE_FAILED;
inline constexpr std::int32_t kNoPages = IDS_NO_PAGES;
inline constexpr std::int32_t kNoModels = IDS_NO_MODELS;
inline constexpr std::int32_t kImportWrongPrinter = IDS_IMPORT_WRONG_PRINTER;
inline constexpr std::int32_t kApplyFailedDrive = IDS_APPLY_FAILED_DRIVE;
inline constexpr std::int32_t kCurrentFailedDrive = IDS_CURRENT_FAILED_DRIVE;
inline constexpr std::int32_t kSendFailedDrive = IDS_SEND_FAILED_DRIVE;
inline constexpr std::int32_t kSwitchModeNote = IDS_SWITCH_MODE_NOTE;

inline constexpr std::int32_t kCurrentOk = IDS_CURRENT_OK;
inline constexpr std::int32_t kApplyOk = IDS_APPLY_OK;
inline constexpr std::int32_t kFileCreated = IDS_FILE_CREATED;
inline constexpr std::int32_t kCommandSent = IDS_COMMAND_SENT;
inline constexpr std::int32_t kResetOk = IDS_RESET_OK;
inline constexpr std::int32_t kImported = IDS_IMPORTED;
inline constexpr std::int32_t kExported = IDS_EXPORTED;

inline constexpr std::int32_t kConfirmReset = IDS_CONFIRM_RESET;
inline constexpr std::int32_t kConfirmPrintInfo = IDS_CONFIRM_PRINT_INFO;

inline constexpr std::int32_t kCommandFileFilter = IDS_COMMAND_FILE_FILTER;
inline constexpr std::int32_t kSettingsFileFilter = IDS_SETTINGS_FILE_FILTER;
inline constexpr std::int32_t kProgressApplying = IDS_PROGRESS_APPLYING;
inline constexpr std::int32_t kProgressRetrieving = IDS_PROGRESS_RETRIEVING;
inline constexpr std::int32_t kProgressInitializing = IDS_PROGRESS_INITIALIZING;

// Results of an operation stopped by the user's interrupt (no text of
// their own: the command line says what was done).
inline constexpr std::int32_t kInterrupted = -1;       // nothing was changed on the printer
inline constexpr std::int32_t kResetInterrupted = -2;  // the reset was sent, not read back

inline bool IsSuccess(std::int32_t id) { return id >= IDS_CURRENT_OK && id <= IDS_EXPORTED; }

}  // namespace qx::devset::msg

#pragma once
// Message ids: the result of every operation of the settings tool and, at
// the same time, the string-table id of the text shown for it.
#include <cstdint>

namespace qx::devset::msg {

inline constexpr std::int32_t kNotAdministrator = 5001;
inline constexpr std::int32_t kPrinterNotFound = 5002;
inline constexpr std::int32_t kNoCompatiblePrinter = 5003;
inline constexpr std::int32_t kStartupReadFailed = 5004;
inline constexpr std::int32_t kStartupUsePrevious = 5005;
inline constexpr std::int32_t kStartupLastFileUnreadable = 5006;
inline constexpr std::int32_t kStartupUseDefaults = 5007;
inline constexpr std::int32_t kCurrentFailed = 5008;
inline constexpr std::int32_t kApplyFailed = 5009;
inline constexpr std::int32_t kSendFailed = 5010;
inline constexpr std::int32_t kStartupNotUsb = 5011;
inline constexpr std::int32_t kNotUsb = 5012;
inline constexpr std::int32_t kNotApplied = 5014;
inline constexpr std::int32_t kWrongModel = 5015;
inline constexpr std::int32_t kFileOpenFailed = 5017;
inline constexpr std::int32_t kImportUnreadable = 5019;
inline constexpr std::int32_t kFileSaveFailed = 5020;
inline constexpr std::int32_t kNoPages = 5023;
inline constexpr std::int32_t kNoModels = 5024;
inline constexpr std::int32_t kImportWrongPrinter = 5025;
inline constexpr std::int32_t kApplyFailedDrive = 5028;
inline constexpr std::int32_t kCurrentFailedDrive = 5029;
inline constexpr std::int32_t kSendFailedDrive = 5030;
inline constexpr std::int32_t kSwitchModeNote = 5031;

inline constexpr std::int32_t kCurrentOk = 6501;
inline constexpr std::int32_t kApplyOk = 6502;
inline constexpr std::int32_t kFileCreated = 6503;
inline constexpr std::int32_t kCommandSent = 6504;
inline constexpr std::int32_t kResetOk = 6505;
inline constexpr std::int32_t kImported = 6507;
inline constexpr std::int32_t kExported = 6508;

inline constexpr std::int32_t kConfirmReset = 6002;
inline constexpr std::int32_t kConfirmPrintInfo = 6008;

inline constexpr std::int32_t kCommandFileFilter = 7001;
inline constexpr std::int32_t kSettingsFileFilter = 7002;
inline constexpr std::int32_t kProgressApplying = 7006;
inline constexpr std::int32_t kProgressRetrieving = 7007;
inline constexpr std::int32_t kProgressInitializing = 7008;

inline bool IsSuccess(std::int32_t id) { return id >= 6501 && id <= 6508; }

}  // namespace qx::devset::msg

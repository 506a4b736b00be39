#pragma once
// Every resource id of the settings program: dialogs, controls, menus and
// their commands, icons and the string-table entries the code names. The
// resource script of the language module, the program, the GUI probe and
// the GUI end-to-end script (which reads the "#define NAME VALUE" lines of
// this file) all take their ids from here, so the ids are written once.
// Plain preprocessor definitions only: the resource compiler reads it too.

// Dialogs, menus and icons.
#define IDD_ABOUT 100
#define IDD_MAIN 102
#define IDD_SELECT 104
#define IDD_OPTION 105
#define IDR_MAIN_MENU 129
#define IDD_PAGE_BASIC 130
#define IDR_APPLY_MENU 139
#define IDI_PROGRAM 146
#define IDI_PAGE 147
#define IDD_PROGRESS 149

// Controls of the main dialog (102).
#define IDC_PRINTER_LABEL 1000
#define IDC_PRINTER_LIST 1001
#define IDC_TABS 1002
#define IDC_CURRENT 1003
#define IDC_APPLY 1004
#define IDC_EXIT 1005
#define IDC_PAGE_PLACE 1096

// Controls of the page "Basic" (130).
#define IDC_POWER_GROUP 1006
#define IDC_AUTO_OFF_LABEL 1010
#define IDC_AUTO_OFF 1011
#define IDC_CALIBRATION_LABEL 1012
#define IDC_DESCRIPTION_LINE1 1013
#define IDC_DESCRIPTION_LINE2 1014
#define IDC_DESCRIPTION_TITLE 1015
#define IDC_CALIBRATION 1018
#define IDC_ADJUST_GROUP 1036

// Controls of the selection (104), option (105), about (100) and progress
// (149) dialogs.
#define IDC_SELECT_LIST 1126
#define IDC_SELECT_LABEL 1127
#define IDC_NO_DISPLAY 1130
#define IDC_VERSION 1134
#define IDC_NOTICE 1135
#define IDC_PROGRESS_BAR 1136
#define IDC_PROGRESS_TEXT 1137

// Menu commands (menus 129 and 139).
#define ID_FILE_IMPORT 32773
#define ID_FILE_EXPORT 32774
#define ID_FILE_EXIT 32775
#define ID_HELP_ABOUT 32780
#define ID_FILE_APPLY 32781
#define ID_TOOLS_RESET 32783
#define ID_FILE_SAVE_COMMAND_FILE 32785
#define ID_POPUP_SAVE_COMMAND_FILE 32786
#define ID_PRINT_PRINTER_INFO 32789
#define ID_POPUP_APPLY 32791
#define ID_TOOLS_OPTIONS 32793

// The "About..." item the main dialog adds to its system menu.
#define IDM_ABOUTBOX 0x0010

// String-table entries named by the code.
#define IDS_ABOUTBOX 101
#define IDS_TITLE 201
#define IDS_VERSION 202
#define IDS_NOTICE 203
#define IDS_TAB_BASIC 501

#define IDS_NOT_ADMINISTRATOR 5001
#define IDS_PRINTER_NOT_FOUND 5002
#define IDS_NO_COMPATIBLE_PRINTER 5003
#define IDS_STARTUP_READ_FAILED 5004
#define IDS_STARTUP_USE_PREVIOUS 5005
#define IDS_STARTUP_LAST_FILE_UNREADABLE 5006
#define IDS_STARTUP_USE_DEFAULTS 5007
#define IDS_CURRENT_FAILED 5008
#define IDS_APPLY_FAILED 5009
#define IDS_SEND_FAILED 5010
#define IDS_STARTUP_NOT_USB 5011
#define IDS_NOT_USB 5012
#define IDS_NOT_APPLIED 5014
#define IDS_WRONG_MODEL 5015
#define IDS_FILE_OPEN_FAILED 5017
#define IDS_IMPORT_UNREADABLE 5019
#define IDS_FILE_SAVE_FAILED 5020
#define IDS_NO_PAGES 5023
#define IDS_NO_MODELS 5024
#define IDS_IMPORT_WRONG_PRINTER 5025
#define IDS_APPLY_FAILED_DRIVE 5028
#define IDS_CURRENT_FAILED_DRIVE 5029
#define IDS_SEND_FAILED_DRIVE 5030
#define IDS_SWITCH_MODE_NOTE 5031

#define IDS_CONFIRM_RESET 6002
#define IDS_CONFIRM_PRINT_INFO 6008

#define IDS_CURRENT_OK 6501
#define IDS_APPLY_OK 6502
#define IDS_FILE_CREATED 6503
#define IDS_COMMAND_SENT 6504
#define IDS_RESET_OK 6505
#define IDS_IMPORTED 6507
#define IDS_EXPORTED 6508

#define IDS_COMMAND_FILE_FILTER 7001
#define IDS_SETTINGS_FILE_FILTER 7002
#define IDS_PROGRESS_APPLYING 7006
#define IDS_PROGRESS_RETRIEVING 7007
#define IDS_PROGRESS_INITIALIZING 7008

/*
 * Declares modal dialogs that are built with their inputs, run, and then read through their public
 * fields.
 */
#pragma once
// The small dialogs: printer selection at start-up, option settings and the
// version information.
#include <string>

#include "app/config.h"
#include "comm/host.h"
#include "ui/dialog_logic.h"
#include "win32/framework.h"

namespace qx::devset::win {

class CSelectDlg final : public Dialog {
 public:
  CSelectDlg(ModelList models, HWND parent, IHost& host);
  // Written by OnOK only; empty after a cancel.
  std::u16string SelectedPrinter;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  ComboBoxControl list_;
  ModelList Models;
  // Held by reference, so the host must outlive the dialog.
  IHost& host_;
};

class COptionDlg final : public Dialog {
 public:
  COptionDlg(const std::u16string& settingsFile, HWND parent);
  // The constructor replaces this default with the state in the settings file; after that only
  // OnOK changes it.
  bool NoDisplay = false;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

class CAboutDlg final : public Dialog {
 public:
  explicit CAboutDlg(HWND parent) : Dialog(ids::kAboutDialog, parent) {}
  std::u16string VersionText;
  std::u16string NoticeText;

 protected:
  BOOL OnInitDialog() override;
};

}  // namespace qx::devset::win

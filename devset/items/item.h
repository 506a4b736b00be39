#pragma once
// Setting items: one printer setting bound to one drop-down control, with
// its set and query commands, the reply layout, the allowed values and the
// INI key of its stored selection.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/language.h"
#include "comm/port.h"
#include "items/combo.h"
#include "qx/platform/profile.h"

namespace qx::devset {

// An open output file as the items write to it. Write returns false when
// the file write fails.
class IOutputFile {
 public:
  virtual ~IOutputFile() = default;
  virtual bool Write(const std::uint8_t* data, std::size_t length) = 0;
};

struct ItemParameter {
  std::uint8_t Value = 0;
  std::uint32_t TextId = 0;
  bool IsDefault = false;
};

class ItemParameterListTemplate {
 public:
  virtual ~ItemParameterListTemplate() = default;
  virtual const std::vector<ItemParameter>& GetParameters() const = 0;

  // Index of the first parameter with this value; else the first default;
  // else 0.
  int FindIndex(std::uint8_t value) const;
  // Index of the first default parameter, or 0.
  int DefaultIndex() const;
  // One text per parameter ("" for a text the table lacks).
  std::vector<std::u16string> GetTexts(const StringTable& strings) const;
};

class ISettingItem {
 public:
  virtual ~ISettingItem() = default;
  virtual int Apply(std::shared_ptr<CPort> port) = 0;
  virtual int Retrieve(std::shared_ptr<CPort> port) = 0;
  virtual int WriteCommand(IOutputFile& file) = 0;
  virtual int Export(const std::u16string& path) = 0;
  virtual int Import(const std::u16string& path) = 0;
  // Import from a settings file already read and parsed.
  virtual int ImportFrom(const profile::Document& file) = 0;
  virtual bool IsApplied() const = 0;
  virtual std::int32_t GetApplyCmdSize() const = 0;
  virtual void UpdateControl() = 0;
  virtual int Dump(IOutputFile& file) = 0;
};

class CComboItemTemplate : public ISettingItem {
 public:
  static constexpr std::size_t kCommandCapacity = 20;

  explicit CComboItemTemplate(IComboBox* combo) : Combo(combo) {}

  int Apply(std::shared_ptr<CPort> port) override;
  int Retrieve(std::shared_ptr<CPort> port) override;
  int WriteCommand(IOutputFile& file) override;
  int Export(const std::u16string& path) override;
  int Import(const std::u16string& path) override;
  int ImportFrom(const profile::Document& file) override;
  bool IsApplied() const override { return CurrentParam == SelectParam; }
  std::int32_t GetApplyCmdSize() const override { return ApplyCmdSize; }
  void UpdateControl() override;
  int Dump(IOutputFile& file) override;

  virtual std::vector<std::uint8_t> GetApplyCmdTemplate() const = 0;
  virtual std::vector<std::uint8_t> GetGetCmdTemplate() const = 0;
  virtual bool IsCommandFileItem() const = 0;

  // Binds the control and builds SelectParam and the two commands from its
  // selection (the default entry when the control has none).
  void Prepare(IComboBox* control);

  const std::u16string& Name() const { return ItemName; }
  const ItemParameterListTemplate& Parameters() const { return *ParamList; }
  IComboBox* Control() const { return Combo; }
  std::uint8_t CurrentValue() const { return CurrentParam; }
  std::uint8_t SelectedValue() const { return SelectParam; }
  std::int32_t ShownIndex() const { return SetCurSel; }
  std::vector<std::uint8_t> ApplyCommandBytes() const {
    return {ApplyCmd.begin(), ApplyCmd.begin() + ApplyCmdSize};
  }

 protected:
  IComboBox* Combo = nullptr;
  std::uint8_t CurrentParam = 0;
  std::uint8_t SelectParam = 0;
  std::int32_t SetCurSel = 0;
  std::array<std::uint8_t, kCommandCapacity> GetCmd{};
  std::int32_t GetCmdSize = 0;
  std::array<std::uint8_t, kCommandCapacity> ApplyCmd{};
  std::int32_t ApplyCmdSize = 0;
  std::int32_t ResponseLength = 0;
  std::int32_t ValuePosition = 0;
  std::u16string ItemName;
  std::shared_ptr<ItemParameterListTemplate> ParamList;
};

class ItemAutoOffParamList final : public ItemParameterListTemplate {
 public:
  ItemAutoOffParamList();
  const std::vector<ItemParameter>& GetParameters() const override { return params_; }

 private:
  std::vector<ItemParameter> params_;
};

class ItemCalibrationParamList final : public ItemParameterListTemplate {
 public:
  ItemCalibrationParamList();
  const std::vector<ItemParameter>& GetParameters() const override { return params_; }

 private:
  std::vector<ItemParameter> params_;
};

class CItemAutoOff final : public CComboItemTemplate {
 public:
  explicit CItemAutoOff(IComboBox* combo);
  std::vector<std::uint8_t> GetApplyCmdTemplate() const override { return ApplyTemplate; }
  std::vector<std::uint8_t> GetGetCmdTemplate() const override { return GetTemplate; }
  bool IsCommandFileItem() const override { return true; }

 private:
  std::vector<std::uint8_t> ApplyTemplate;
  std::vector<std::uint8_t> GetTemplate;
};

class CItemCalibration final : public CComboItemTemplate {
 public:
  explicit CItemCalibration(IComboBox* combo);
  std::vector<std::uint8_t> GetApplyCmdTemplate() const override { return ApplyTemplate; }
  std::vector<std::uint8_t> GetGetCmdTemplate() const override { return GetTemplate; }
  bool IsCommandFileItem() const override { return false; }

 private:
  std::vector<std::uint8_t> ApplyTemplate;
  std::vector<std::uint8_t> GetTemplate;
};

// Fills each control with its item's texts and selects the default entry.
void FillItemControls(const std::vector<std::pair<IComboBox*, CComboItemTemplate*>>& entries,
                      const StringTable& strings);

using ItemList = std::vector<std::shared_ptr<ISettingItem>>;

}  // namespace qx::devset

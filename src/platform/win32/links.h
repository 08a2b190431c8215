// The two links of the about box on Win32: a label that opens its URL when a
// press ends inside it, and a picture that opens its URL when clicked.
#pragma once

#include <memory>

#include "platform/win32/controls.h"

namespace win32 {

// The links' window classes; both show the hand pointer.
extern const char* const kUrlLabelClass;  // "TProUrlLabel"
extern const char* const kUrlImageClass;  // "TProUrlImage"

class UrlLabelWindow;
class UrlImageWindow;

class UrlLabel : public NativeControl<ui::UrlLabelControl> {
 public:
  UrlLabel(const ui::ControlDesc& d, std::unique_ptr<UrlLabelWindow> window);
  ~UrlLabel() override;
  static Created Create(const CreateArgs& args);

  widgets::TProUrlLabel& Link() override;
  std::string Text() const override;
  void SetText(const std::string& t) override;
  void SetBounds(const ui::Rect& r) override;

 private:
  std::unique_ptr<UrlLabelWindow> w_;
};

class UrlImage : public NativeControl<ui::UrlImageControl> {
 public:
  UrlImage(const ui::ControlDesc& d, std::unique_ptr<UrlImageWindow> window);
  ~UrlImage() override;
  static Created Create(const CreateArgs& args);

  widgets::TProUrlImage& Image() override;

 private:
  std::unique_ptr<UrlImageWindow> w_;
};

}  // namespace win32

/*
 * Creates the native Win32 controls of a form from their descriptions. CreateControl switches on
 * the kind to each class's Create. Create builds the window through CreateNative, or through a
 * PanelWindow for panels and group boxes with children. The result is wrapped into a Created that
 * holds the control object and its windows. Bounds come from CreateArgs already scaled to the
 * form's DPI. Panels send their children's notifications up to their parent, so the form handles
 * them in one place. The progress bar also shows its position on the taskbar button.
 */
#include "platform/win32/controls.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/ex_label.h"
#include "platform/win32/links.h"
#include "platform/win32/taskbar.h"
#include "platform/win32/text.h"

namespace win32 {

const char* const kPanelClass = "TPanel";

DWORD CreateArgs::Style() const {
  // WS_CLIPSIBLINGS keeps overlapping controls from painting over each other.
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  if (!desc.Has(ui::Hidden)) style |= WS_VISIBLE;
  if (desc.Has(ui::Disabled)) style |= WS_DISABLED;
  return style;
}

std::string CreateArgs::Caption() const { return desc.caption; }

HWND CreateNative(const CreateArgs& a, DWORD exStyle, const char* cls, DWORD style, int height) {
  const ui::Rect b = a.Bounds();
  // The control id travels in the HMENU argument, which child windows take as their id. Height is
  // a separate argument so a combo box can include its drop list.
  HWND h = CreateWindowExW(exStyle, Wide(cls).c_str(), Wide(a.Caption()).c_str(), style, b.left, b.top, b.width, height,
                           a.parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(a.id)), a.instance, nullptr);
  if (!h) throw base::Error("ウィンドウを作成できません");
  // The font is set without a redraw, since the window has just been made.
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(a.font), FALSE);
  return h;
}

namespace {

template <typename T>
Created Made(const CreateArgs& a, HWND h) {
  return {std::make_unique<T>(a.desc, h, nullptr, a.font), h};
}

}  // namespace

Created Label::Create(const CreateArgs& a) {
  // Without SS_NOPREFIX, "&" underlines the accelerator.
  DWORD align = SS_LEFTNOWORDWRAP;
  if (ui::AlignmentOf(a.desc) == ui::Align::Right) align = SS_RIGHT;
  if (ui::AlignmentOf(a.desc) == ui::Align::Center) align = SS_CENTER;
  return Made<Label>(a, CreateNative(a, 0, "STATIC", a.Style() | align, a.Bounds().height));
}

Created Edit::Create(const CreateArgs& a) {
  HWND h = CreateNative(a, WS_EX_CLIENTEDGE, "EDIT", a.Style() | WS_TABSTOP | ES_AUTOHSCROLL, a.Bounds().height);
  SendMessageA(h, EM_LIMITTEXT, 0, 0);  // no length limit beyond the system's
  return Made<Edit>(a, h);
}

Created Button::Create(const CreateArgs& a) {
  // A default button gets the bold default frame from the start; UpdateDefaultButton moves it
  // later.
  const DWORD kind = a.desc.Has(ui::DefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  return Made<Button>(a, CreateNative(a, 0, "BUTTON", a.Style() | WS_TABSTOP | kind, a.Bounds().height));
}

Created ListBox::Create(const CreateArgs& a) {
  // WS_HSCROLL: the bar shows only while an entry is wider than the list.
  // Owner-drawn for the marks; the list keeps the strings (LB_GETTEXT).
  DWORD style = a.Style() | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  if (a.desc.Has(ui::MultiSelect)) style |= LBS_EXTENDEDSEL;
  HWND h = CreateNative(a, WS_EX_CLIENTEDGE, "LISTBOX", style, a.Bounds().height);
  // Entries are 12 description units high unless the description gives a height, scaled to the
  // form's DPI.
  SendMessageA(h, LB_SETITEMHEIGHT, 0, a.Px(a.desc.itemHeight > 0 ? a.desc.itemHeight : 12));
  Created made = Made<ListBox>(a, h);
  // Attach runs on the object made, once it exists and owns the window.
  static_cast<ListBox*>(made.control.get())->Attach();
  return made;
}

Created CheckBox::Create(const CreateArgs& a) {
  HWND h = CreateNative(a, 0, "BUTTON", a.Style() | WS_TABSTOP | BS_AUTOCHECKBOX, a.Bounds().height);
  Created made = Made<CheckBox>(a, h);
  // BS_AUTOCHECKBOX starts unchecked, so a described check is set after creation.
  if (a.desc.Has(ui::Checked)) SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0);
  return made;
}

Created ComboBox::Create(const CreateArgs& a) {
  const ui::ControlDesc& d = a.desc;
  // A drop-down list's window height includes its open list.
  const int height = a.Bounds().height + a.Px(d.itemHeight * static_cast<int>(d.items.size() + 1));
  HWND h = CreateNative(a, 0, "COMBOBOX", a.Style() | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, height);
  // Items are added in order, so their indices match desc.items, as ComboBox::Select requires.
  for (const std::string& item : d.items)
    SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  // An item height of 0 keeps the system's height.
  if (d.itemHeight > 0) SendMessageA(h, CB_SETITEMHEIGHT, 0, a.Px(d.itemHeight));
  return Made<ComboBox>(a, h);
}

HWND PanelWindow::CreateIn(const CreateArgs& a, const char* caption) {
  const ui::Rect b = a.Bounds();
  // No WS_CLIPCHILDREN anywhere: a group box does not paint its inside, its parent does.
  const DWORD style = (a.Style() & (WS_VISIBLE | WS_DISABLED)) | WS_CHILD | WS_CLIPSIBLINGS;
  // WS_EX_CONTROLPARENT lets Tab navigation go into the panel's children. The PanelWindow is the
  // creation parameter, and success is read from hwnd_ afterwards.
  CreateWindowExW(WS_EX_CONTROLPARENT, Wide(kPanelClass).c_str(), Wide(caption).c_str(), style, b.left, b.top, b.width,
                  b.height, a.parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(a.id)), a.instance,
                  static_cast<Window*>(this));
  if (!hwnd_) throw base::Error("ウィンドウを作成できません");
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(a.font), FALSE);
  return hwnd_;
}

// The panel class keeps no font of its own, so WM_SETFONT stores it in font_ for WM_GETFONT.
// BeginPaint and EndPaint run even without a bevel, which validates the area.
LRESULT PanelWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      if (bevel_) {
        RECT r;
        GetClientRect(hwnd_, &r);
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      }
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // Children's notifications belong to the form.
      return SendMessageA(GetParent(hwnd_), msg, wp, lp);
    default:
      return DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

Created Panel::Create(const CreateArgs& a) {
  // A container of our own that forwards its children's notifications.
  auto window = std::make_unique<PanelWindow>(a.desc.Has(ui::BevelLowered));
  HWND h = window->CreateIn(a, a.Caption().c_str());
  return {std::make_unique<Panel>(a.desc, std::move(window), nullptr, a.font), h};
}

namespace {

// A caption-less group box drawn as a horizontal rule: the etched line at the
// foot of the box, where a group box's frame lies with the designed font. The
// system's own painting depends on the font and the control library (Wine's
// themed one leaves two stubs at the ends).
LRESULT CALLBACK RuleProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      // The line is the bottom two pixels: in a 15-pixel client area it runs from row 13 to 15. An
      // area of 2 pixels or less starts at 0.
      RECT line{r.left, r.bottom > 2 ? r.bottom - 2 : 0, r.right, r.bottom};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      // The subclass is removed as the window goes; default processing still follows.
      RemoveWindowSubclass(h, &RuleProc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(h, msg, wp, lp);
}

}  // namespace

Created GroupBox::Create(const CreateArgs& a) {
  const ui::ControlDesc& d = a.desc;
  if (!a.hasChildren) {
    HWND h = CreateNative(a, 0, "BUTTON", a.Style() | BS_GROUPBOX, a.Bounds().height);
    // Only a caption-less box described as a rule is subclassed, with id 1.
    if (d.Has(ui::Rule) && d.caption.empty()) SetWindowSubclass(h, &RuleProc, 1, 0);
    return Made<NativeControl<ui::Control>>(a, h);
  }
  // A panel holds the box's controls; the frame inside it draws the box.
  auto window = std::make_unique<PanelWindow>(d.Has(ui::BevelLowered));
  HWND h = window->CreateIn(a, "");
  // The frame is a child of the panel at 0,0 with the panel's size and no id. As the Panel's text
  // window, it receives SetText and is resized by Panel::SetBounds.
  HWND frame =
      CreateWindowExW(0, L"BUTTON", Wide(a.Caption()).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_GROUPBOX, 0,
                      0, a.Bounds().width, a.Bounds().height, h, nullptr, a.instance, nullptr);
  SendMessageA(frame, WM_SETFONT, reinterpret_cast<WPARAM>(a.font), FALSE);
  return {std::make_unique<Panel>(d, std::move(window), frame, a.font), h, frame};
}

Created Progress::Create(const CreateArgs& a) {
  HWND h = CreateNative(a, 0, PROGRESS_CLASSA, a.Style() | PBS_SMOOTH, a.Bounds().height);
  // The bar's range is 0 to kMax, and the taskbar gets the same maximum.
  SendMessageA(h, PBM_SETRANGE32, 0, kMax);
  return Made<Progress>(a, h);
}

void Progress::SetPosition(int position) {
  position_ = position;
  // position_ keeps the value as given, negatives included; the bar itself clamps them to 0, and
  // the taskbar receives the value unchanged.
  SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position < 0 ? 0 : position), 0);
  ShowTaskbarProgress(GetAncestor(hwnd_, GA_ROOT), position, kMax);
}

Created CreateControl(const CreateArgs& a) {
  switch (a.desc.kind) {
    case ui::Kind::Label:
      return Label::Create(a);
    case ui::Kind::Edit:
      return Edit::Create(a);
    case ui::Kind::Button:
      return Button::Create(a);
    case ui::Kind::ListBox:
      return ListBox::Create(a);
    case ui::Kind::CheckBox:
      return CheckBox::Create(a);
    case ui::Kind::ComboBox:
      return ComboBox::Create(a);
    case ui::Kind::GroupBox:
      return GroupBox::Create(a);
    case ui::Kind::Panel:
      return Panel::Create(a);
    case ui::Kind::ExLabel:
      return ExLabel::Create(a);
    case ui::Kind::UrlLabel:
      return UrlLabel::Create(a);
    case ui::Kind::UrlImage:
      return UrlImage::Create(a);
    case ui::Kind::Progress:
      return Progress::Create(a);
  }
  // Reached only by a value outside the enumerated kinds.
  throw std::logic_error("no such control kind");
}

}  // namespace win32

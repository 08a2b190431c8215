// The controls of a form on Qt, one class per kind over its widget, each
// created from its description by its Create.
#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "ui/form_rules.h"

namespace qtui {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// What every control kind is created from.
struct CreateArgs {
  const ui::ControlDesc& desc;
  const ui::FormDesc& form;
  QWidget* parent;              // the form's window, or the control's container
  std::function<void()> click;  // runs the click rule for this control
};

// A control made: the form layer's control and its widget, owned by the parent widget.
struct Created {
  std::unique_ptr<ui::Control> control;
  QWidget* widget = nullptr;
};

// Creates the control of any kind, its geometry, state and name set.
Created CreateControl(const CreateArgs& args);

// A control of the form layer over a widget.
template <typename Base>
class QtControl : public Base {
 public:
  QtControl(const ui::ControlDesc& d, QWidget* w) : desc_(d), w_(w), caption_(d.caption) {}
  const ui::ControlDesc& Desc() const override { return desc_; }
  ui::Rect Bounds() const override {
    const QRect g = w_->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
  }
  void SetBounds(const ui::Rect& r) override { w_->setGeometry(r.left, r.top, r.width, r.height); }
  // The control's own flag, as a control of a hidden window still has it.
  bool Visible() const override { return !w_->isHidden(); }
  void SetVisible(bool v) override { w_->setVisible(v); }
  std::string Text() const override {
    if (auto* l = qobject_cast<QLabel*>(w_)) return S(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w_)) return S(b->text());
    if (auto* e = qobject_cast<QLineEdit*>(w_)) return S(e->text());
    if (auto* g = qobject_cast<QGroupBox*>(w_)) return S(g->title());
    return caption_;
  }
  void SetText(const std::string& t) override {
    if (auto* l = qobject_cast<QLabel*>(w_))
      l->setText(Q(t));
    else if (auto* b = qobject_cast<QAbstractButton*>(w_))
      b->setText(Q(t));
    else if (auto* e = qobject_cast<QLineEdit*>(w_))
      e->setText(Q(t));
    else if (auto* g = qobject_cast<QGroupBox*>(w_))
      g->setTitle(Q(t));
    else
      caption_ = t;
  }
  bool Enabled() const override { return w_->isEnabled(); }
  void SetEnabled(bool e) override { w_->setEnabled(e); }
  void BringToFront() override { w_->raise(); }
  void SetFocus() override { w_->setFocus(Qt::OtherFocusReason); }

 protected:
  const ui::ControlDesc& desc_;
  QWidget* w_;
  std::string caption_;
};

}  // namespace qtui

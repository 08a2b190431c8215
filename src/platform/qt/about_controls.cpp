#include "platform/qt/about_controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "platform/qt/canvas.h"

namespace qtui {
namespace {

// A 3-D text label: a windowless control that TExLabel paints through the canvas.
// Qt shows the parent through whatever the label leaves unpainted.
class ExLabelWidget : public QWidget {
 public:
  ExLabelWidget(const std::string& design, QWidget* parent) : QWidget(parent), design_(design) {
    label.onRepaint = [this](bool) { update(); };
  }
  widgets::TExLabel label;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QtCanvas canvas(p, palette());
    // The designed caption fits its box, as it did in the font of the layout.
    if (label.caption == design_) canvas.SetStretch(FittingStretch(label.font, label.caption, width()));
    label.Paint(canvas);
  }
  void resizeEvent(QResizeEvent*) override {
    label.width = width();
    label.height = height();
  }
  void moveEvent(QMoveEvent*) override {
    label.left = x();
    label.top = y();
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::EnabledChange) label.enabled = isEnabled();
    QWidget::changeEvent(e);
  }

 private:
  std::string design_;
};

class ExLabelControl : public QtControl<ui::ExLabelControl> {
 public:
  ExLabelControl(const ui::ControlDesc& d, ExLabelWidget* w) : QtControl(d, w), w_(w) {}
  widgets::TExLabel& Label() override { return w_->label; }
  std::string Text() const override { return w_->label.caption; }
  void SetText(const std::string& t) override {
    w_->label.caption = t;
    w_->update();
  }

 private:
  ExLabelWidget* w_;
};

// The mail link: a label in the link's colour that follows the press, moves and release.
class UrlLabelWidget : public QWidget {
 public:
  UrlLabelWidget(const port::TFont& font, unsigned align, QWidget* parent)
      : QWidget(parent), font_(font), align_(align) {}
  widgets::TProUrlLabel link;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QtCanvas canvas(p, palette());
    port::TFont f = font_;
    f.color = link.Color();
    canvas.SetStretch(FittingStretch(f, link.Caption, width()));
    canvas.SetFont(f);
    canvas.SetBrushClear();
    port::TRect r{0, 0, width(), height()};
    canvas.DrawText(link.Caption, r, port::DT_EXPANDTABS | align_);
  }
  void mousePressEvent(QMouseEvent*) override {
    link.MouseDown();
    update();
  }
  // Qt keeps sending moves and the release to the label while a button is held on it.
  void mouseMoveEvent(QMouseEvent* e) override {
    link.MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    link.MouseUp(e->position().toPoint().x(), e->position().toPoint().y());
    update();
  }
  void resizeEvent(QResizeEvent*) override {
    link.Width = width();
    link.Height = height();
  }

 private:
  port::TFont font_;
  unsigned align_;
};

class UrlLabelControl : public QtControl<ui::UrlLabelControl> {
 public:
  UrlLabelControl(const ui::ControlDesc& d, UrlLabelWidget* w) : QtControl(d, w), w_(w) {}
  widgets::TProUrlLabel& Link() override { return w_->link; }
  std::string Text() const override { return w_->link.Caption; }
  void SetText(const std::string& t) override {
    w_->link.Caption = t;
    w_->update();
  }

 private:
  UrlLabelWidget* w_;
};

// The banner: a picture that opens its URL when clicked (pressed and released on it).
class UrlImageWidget : public QWidget {
 public:
  UrlImageWidget(const QPixmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {}
  widgets::TProUrlImage image;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
  }
  void mousePressEvent(QMouseEvent* e) override { pressed_ = e->button() == Qt::LeftButton; }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click) image.Click();
  }

 private:
  QPixmap picture_;
  bool pressed_ = false;
};

class UrlImageControl : public QtControl<ui::UrlImageControl> {
 public:
  UrlImageControl(const ui::ControlDesc& d, UrlImageWidget* w) : QtControl(d, w), w_(w) {}
  widgets::TProUrlImage& Image() override { return w_->image; }

 private:
  UrlImageWidget* w_;
};

}  // namespace

Created CreateExLabel(const CreateArgs& a) {
  const ui::ControlDesc& d = a.desc;
  auto* l = new ExLabelWidget(d.caption, a.parent);
  widgets::TExLabel& x = l->label;
  x.caption = d.caption;
  x.alignment = ui::LabelAlignment(d);
  x.font = ui::FormFont(a.form);
  x.enabled = !d.Has(ui::Disabled);
  return {std::make_unique<ExLabelControl>(d, l), l};
}

Created CreateUrlLabel(const CreateArgs& a) {
  const ui::ControlDesc& d = a.desc;
  // A font of its own: the window's face and height, blue, no underline.
  port::TFont font = ui::FormFont(a.form);
  font.color = port::clBlue;
  auto* l = new UrlLabelWidget(font, ui::TextAlignment(d), a.parent);
  l->link.Caption = d.caption;
  l->link.URL = d.url;
  l->setCursor(Qt::PointingHandCursor);
  if (!d.hint.empty()) l->setToolTip(Q(d.hint));
  return {std::make_unique<UrlLabelControl>(d, l), l};
}

Created CreateUrlImage(const CreateArgs& a) {
  const ui::ControlDesc& d = a.desc;
  QPixmap picture;
  if (!d.picture.empty()) picture.load(QStringLiteral(":/brimvale/") + Q(d.picture) + QStringLiteral(".bmp"));
  auto* l = new UrlImageWidget(picture, a.parent);
  l->image.URL = d.url;
  l->setCursor(Qt::PointingHandCursor);
  if (!d.hint.empty()) l->setToolTip(Q(d.hint));
  // AutoSize: the control takes the size of its picture.
  if (!picture.isNull()) l->setFixedSize(picture.size());
  return {std::make_unique<UrlImageControl>(d, l), l};
}

}  // namespace qtui

/*
 * Picks a form's window font by looking names up in the installed family list: the first installed
 * proportional family among the form rules' fallbacks for the face, else a Japanese one, at the
 * form's pixel height.
 */
#include "platform/qt/font.h"

#include <QFontDatabase>
#include <QStringList>

#include "ui/form_rules.h"

namespace qtui {

QFont WindowFont(const ui::FormDesc& desc) {
  const QStringList families = QFontDatabase::families();
  QString family;
  const std::string face = desc.fontFace.empty() ? ui::kFontFace : desc.fontFace;
  const QString wanted = QString::fromStdString(face);
  // A fixed-pitch fallback would not fit the designed layout.
  for (const std::string& name : ui::FontFallbacks(face)) {
    const QString f = QString::fromStdString(name);
    if (families.contains(f) && !QFontDatabase::isFixedPitch(f)) {
      family = f;
      break;
    }
  }
  if (family.isEmpty()) {
    // Any proportional Japanese sans: prefer a name that says gothic or sans.
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    for (const QString& f : japanese)
      if (!QFontDatabase::isFixedPitch(f) && (f.contains(QStringLiteral("Gothic"), Qt::CaseInsensitive) ||
                                              f.contains(QStringLiteral("Sans"), Qt::CaseInsensitive))) {
        family = f;
        break;
      }
    if (family.isEmpty() && !japanese.isEmpty()) family = japanese.first();
  }
  // With nothing matched, the wanted name goes to QFont as it is, leaving the choice to Qt's own
  // font matching.
  QFont font(family.isEmpty() ? wanted : family);
  // A height of zero or less gives 12 pixels.
  font.setPixelSize(desc.fontHeight > 0 ? desc.fontHeight : 12);
  return font;
}

}  // namespace qtui

/*
 * Draws an object into a rectangle. DrawObject tries the contents as a picture when the type is an
 * image type, and falls back to the icon from ObjectTypeIcon otherwise. Both ways place the result
 * with FitIntoCell. Nothing is kept between calls, so each draw decodes the picture or looks up
 * the icon anew.
 */
#include "platform/ole/object_drawing.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStyle>

QIcon ObjectTypeIcon(const std::string& mimeType) {
  const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(mimeType));
  // The style's icon needs a QApplication; under a plain QGuiApplication this may stay null, which
  // DrawObject answers with false.
  QIcon fallback = QIcon::fromTheme(QStringLiteral("text-x-generic"));
  // A desktop without an icon theme still shows a document: the style's own.
  if (fallback.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    fallback = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  if (!type.isValid()) return fallback;
  return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
}

QRect FitIntoCell(const QSize& size, const QRect& cell) {
  if (size.isEmpty() || cell.isEmpty()) return {};
  // A size of 200 by 100 in a 64 by 64 cell at the origin becomes 64 by 32, placed at y 16.
  // Smaller sizes are enlarged.
  const QSize fitted = size.scaled(cell.size(), Qt::KeepAspectRatio);
  QRect placed(QPoint(0, 0), fitted);
  placed.moveCenter(cell.center());
  return placed;
}

QImage ObjectPicture(const std::vector<uint8_t>& bytes, const QSize& bound) {
  // The array borrows the bytes without copying, so they must outlive the reader.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize natural = reader.size();
  if (!natural.isEmpty() && !bound.isEmpty()) {
    // Decoding at the cell's size keeps a large picture from taking its full
    // size in memory.
    reader.setScaledSize(natural.scaled(bound, Qt::KeepAspectRatio));
  }
  return reader.read();
}

bool DrawObject(QPainter& painter, const QRect& cell, const ObjectInfo& info,
                const std::vector<uint8_t>* contents) {
  if (cell.isEmpty()) return false;
  if (contents != nullptr && info.type.rfind("image/", 0) == 0) {
    const QImage picture = ObjectPicture(*contents, cell.size());
    // Bytes that do not decode fall through to the icon.
    if (!picture.isNull()) {
      painter.drawImage(FitIntoCell(picture.size(), cell), picture);
      return true;
    }
  }
  const int side = std::min(cell.width(), cell.height());
  const QRect square = FitIntoCell(QSize(side, side), cell);
  const QIcon icon = ObjectTypeIcon(info.type);
  if (icon.isNull()) return false;
  icon.paint(&painter, square);
  return true;
}

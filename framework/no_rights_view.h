#pragma once
// The notice a data window shows in place of content the user may not see: a
// text of the string module on a blue ground. NoRightsPanel is the notice as a
// plain child window, which a window places in a pane of such content; a click
// on it neither activates it nor reaches it.

#include <QWidget>
#include <cstdint>

inline constexpr std::int32_t kNoRightsText = 34259;

class NoRightsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit NoRightsPanel(QWidget* parent = nullptr);

  // The string number shown from the next paint on.
  void SetTextId(std::int32_t id);
  std::int32_t GetTextId() const { return textId_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::int32_t textId_ = kNoRightsText;
};

// Paints the notice: the whole rectangle in red 0, green 128, blue 255 and the
// text at (10, 10) in the painter's current font on that colour.
void PaintNoRightsNotice(QPainter& painter, const QRect& rect, std::int32_t textId);

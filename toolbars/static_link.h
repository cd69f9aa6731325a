#pragma once
// CStaticLink: a text that behaves as a hyperlink: underlined, blue, purple once
// it was opened, the pointing hand over it; a click opens its target (or its own
// text) with the system's shell. The About box uses it.

#include <QColor>
#include <QLabel>
#include <string>

class CStaticLink : public QLabel {
  Q_OBJECT
 public:
  // An empty target means the control's own text.
  explicit CStaticLink(std::string target = {}, QWidget* parent = nullptr);

  static QColor LinkColour() { return QColor(0, 0, 255); }
  static QColor VisitedColour() { return QColor(128, 0, 128); }
  QColor TextColour() const { return colour_; }

  // What a click does; false when there was nothing to open or the shell failed.
  bool OpenLink();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void ApplyColour();

  std::string target_;
  QColor colour_ = LinkColour();
};

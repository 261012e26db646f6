#pragma once
// A button of the skin: it shows the image of one element name, which the
// main window switches ("play" / "pause" ...). Buttons never take the
// keyboard focus: keys belong to the main window.

#include <QToolButton>

class TSkinButton : public QToolButton {
  Q_OBJECT
 public:
  TSkinButton(const QString& objectName, const QString& image, QWidget* parent = nullptr,
              int size = 24);

  // Shows the image of that element name, redrawn at once.
  void SetImage(const QString& name);
  const QString& Image() const { return fImage; }

 private:
  QString fImage;
};

#include "ui/application/translatable.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "app/texts/ui_texts.h"

void SwitchLanguage(int language) {
  SetActiveLanguage(language);
  // A window's ApplyTexts may create or delete widgets: collect first.
  std::vector<QPointer<QWidget>> widgets;
  for (QWidget* w : QApplication::allWidgets())
    if (dynamic_cast<TTranslatable*>(w)) widgets.emplace_back(w);
  for (const QPointer<QWidget>& w : widgets)
    if (w) dynamic_cast<TTranslatable*>(w.data())->ApplyTexts();
}

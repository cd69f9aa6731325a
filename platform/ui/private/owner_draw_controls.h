#pragma once
// The controls that draw through their parent (owner_draw.h), the combo box that
// tells its parent when its list opens and closes, and control colours.

#include "platform/ui/messages.h"

#include <QString>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

QPushButton* MakeOwnerDrawButton(const QString& text, QWidget* parent);
QLabel* MakeOwnerDrawStatic(QWidget* parent);
// Sends CBN_DROPDOWN before its list opens and CBN_CLOSEUP after it closed;
// draws through its parent when `ownerDraw`.
QComboBox* MakeComboBox(QWidget* parent, bool ownerDraw, bool variable);
void MakeListOwnerDrawn(QListWidget* list, bool variable);

bool IsOwnerDrawn(QWidget* control);
// Whether the control is owner-drawn and keeps item values instead of texts.
bool KeepsNoStrings(QWidget* control);
// Whether its items each have their own height (measured when added).
bool HasVariableItems(QWidget* control);
// Asks the parent for the height of one item and keeps it (variable heights) or
// for the one height of all items (fixed).
void MeasureItem(QWidget* control, int row);
int ItemHeightOf(QWidget* control, int row);
void SetItemHeightOf(QWidget* control, int row, int height);

// Lets the parent choose the control's colours before each paint.
void InstallControlColours(QWidget* control);

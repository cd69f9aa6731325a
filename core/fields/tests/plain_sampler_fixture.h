/*
 * Gives each test a freshly created and activated sampler dialog, reaches its fields by control
 * id, and destroys it before the base fixture is torn down.
 */
#pragma once
// The plain field sampler dialog shown as the active window, with its values.

#include "core/fields/field_sampler.h"
#include "core/fields/tests/fields_fixture.h"
#include "core/fields/tests/widget_support.h"

#include <QLineEdit>

class PlainSamplerTest : public FieldsTest {
 protected:
  void SetUp() override {
    FieldsTest::SetUp();
    dialog = CreatePlainFieldSampler(HWND(), &values);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(ShowActive(dialog.widget()));
  }
  void TearDown() override {
    DestroyPlainFieldSampler(dialog);
    RunQueue();
    FieldsTest::TearDown();
  }
  QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(GetDlgItem(dialog, id).widget()); }
  void Focus(int id) {
    GetDlgItem(dialog, id).widget()->setFocus(Qt::OtherFocusReason);
    RunQueue();
  }

  // The dialog is handed this member's address, so it must outlive the dialog.
  FieldSamplerValues values;
  HWND dialog;
};

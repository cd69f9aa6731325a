/*
 * Runs members on the attached object and keeps their exception; without an object the result is
 * empty.
 */
#include "integration/automation_drivers.h"

QVariant AutomationDriver::Call(int id, const QVariantList& arguments) {
  exception_ = {};
  if (!object_) return {};
  AutomationReply reply = object_->Invoke(id, arguments);
  exception_ = reply.exception;
  return reply.value;
}

std::unique_ptr<AutomationObject> ApplicationDriver::GetCurrentRecordObject() {
  if (!object_) return nullptr;
  // Goes past Call, which returns the value alone, so LastException is left unchanged.
  return std::move(object_->Invoke(21, {}).object);
}

std::unique_ptr<AutomationObject> CurrentRecordDriver::GetApplicationObject() {
  if (!object_) return nullptr;
  return std::move(object_->Invoke(1, {}).object);
}

#pragma once
// Mail passwords. A password lives in the desktop's secret store when one answers;
// otherwise it is asked when the mail system starts and held in memory for this
// run only. It is never written to the settings, the user record or a log.

#include <optional>
#include <string>

// The account's password: from this run's memory, else from the secret store.
std::optional<std::string> LookUpMailPassword(const std::string& account);
// Holds the password for this run, and offers it to the secret store; false when
// no secret store took it (it then lasts for this run only).
bool RememberMailPassword(const std::string& account, const std::string& password);
// Holds a password the user typed for this run only: the secret store gets it
// once a server took it (ConfirmMailPassword), so that it never keeps a wrong one.
void HoldMailPassword(const std::string& account, const std::string& password);
// The held password worked: a typed one goes to the secret store now.
void ConfirmMailPassword(const std::string& account);
// A server refused the account's password: it leaves this run's memory and the
// secret store, so that it is asked again rather than tried again.
void ForgetMailPassword(const std::string& account);
// Wipes the passwords held in memory.
void ForgetMailPasswords();
// Tests and programs without a desktop keep away from the secret store.
void SetSecretStoreEnabled(bool enabled);

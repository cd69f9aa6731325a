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
// Wipes the passwords held in memory.
void ForgetMailPasswords();
// Tests and programs without a desktop keep away from the secret store.
void SetSecretStoreEnabled(bool enabled);

#pragma once
// Saved import mappings and export column lists: records of the saved definitions
// file, kind 4 for the import and kind 5 for the export, each numbered from 1 within
// its kind. A personal definition (scope 1) belongs to its owner alone: listing,
// loading, saving, renaming and deleting all refuse another user's.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window_handle.h"

inline constexpr uint16_t kImportDefinitionKind = 4;
inline constexpr uint16_t kExportDefinitionKind = 5;
inline constexpr int kDefinitionRefused = -2;  // another user's personal definition

struct ExchangeDefinition {
  int number = 0;
  std::string name;
  std::string owner;
  int scope = 1;  // 1 personal, 0 shared
  bool properCase = false;
  bool skipFirst = false;
  std::vector<uint32_t> lines;  // item data: target number high, target word low
};

// The definitions of the kind the current user may see, in number order (heads only).
std::vector<ExchangeDefinition> ListExchangeDefinitions(uint16_t kind);
// 0, kDefinitionRefused, or a record-manager status.
int ReadExchangeDefinition(uint16_t kind, int number, ExchangeDefinition* out);
// Inserts under the first free number of the kind (set in definition.number). 0 or a status.
int CreateExchangeDefinition(uint16_t kind, ExchangeDefinition& definition);
// Writes the options and lines over the stored ones. 0, kDefinitionRefused or a status.
int SaveExchangeDefinition(uint16_t kind, const ExchangeDefinition& definition);
int RenameExchangeDefinition(uint16_t kind, int number, const std::string& name, int scope);
int DeleteExchangeDefinition(uint16_t kind, int number);

// What the definitions screen works on: the mapping or columns list of the calling
// screen and the two check boxes of the import (null for the export).
struct SavedDefinitionControls {
  HWND mappingList;
  HWND fieldList;
  HWND properCase;
  HWND skipFirst;
  HWND screen;
  // Empties the mapping list, giving removable targets back to the field list.
  std::function<void()> clearMapping;
  // Adds the target of that item data when the field list still offers it.
  std::function<void(uint32_t data)> addMapping;
};

// Screen 339: load, new, save, rename and delete; non-zero when a definition was loaded.
int RunSavedDefinitionsDialog(HWND owner, uint16_t kind, const SavedDefinitionControls& controls, int* lastUsed);
// Screen 340: the name and scope; non-zero after OK.
int RunDefinitionNameDialog(HWND owner, std::string* name, int* scope, uint16_t kind);

/*
 * Answers questions about the platform, the display and the spell checker's language. The
 * spell-check part is a chain: the language name is read from the user's registry, looked up in
 * the constant table, and the dictionary named in that row is sought in the program folder. A
 * failure at any link makes SpellDictionaryExists answer false.
 */
#include "core/system_info.h"

#include "core/file_paths.h"
#include "platform/registry/registry.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Rows: phonetic file, rule file, main dictionary, thesaurus, user dictionary, name.
constexpr SpellLanguage kLanguages[kSpellLanguageCount] = {
    {"USAPHON.ENV", "USA04.CLX", "USA00.LEX", "USA91.THS", "USADICT.LEX", "American English"},
    {"GRMPHON.ENV", "GRM04.CLX", "GRM25.LEX", "GRM92.THS", "GRMDICT.LEX", "German"},
    {"FRNPHON.ENV", "FRN04.CLX", "FRN21.LEX", "FRN93.THS", "FRNDICT.LEX", "French"},
    {"SPNPHON.ENV", "SPN04.CLX", "SPN24.LEX", "SPN62.THS", "SPNDICT.LEX", "Spanish"},
    {"ITLPHON.ENV", "ITL04.CLX", "ITL26.LEX", "ITL61.THS", "ITLDICT.LEX", "Italian"},
    {"BRTPHON.ENV", "BRT04.CLX", "BRT04.LEX", "BRT55.THS", "BRTDICT.LEX", "British English"},
    {"SWDPHON.ENV", "SWD04.CLX", "SWD42.LEX", "SWD58.THS", "SWDDICT.LEX", "Swedish"},
    {"DANPHON.ENV", "DAN04.CLX", "DAN45.LEX", "DAN94.THS", "DANDICT.LEX", "Danish"},
    {"NRWPHON.ENV", "NRW04.CLX", "NRW38.LEX", "NRW56.THS", "NRWDICT.LEX", "Norwegian (Bokmal)"},
    {"DUTPHON.ENV", "DUT04.CLX", "DUT44.LEX", "DUT57.THS", "DUTDICT.LEX", "Dutch"},
    {"PRTPHON.ENV", "PRT04.CLX", "PRT39.LEX", "PRT.THS", "PRTDICT.LEX", "Portuguese"},
    {"BRZPHON.ENV", "BRZ04.CLX", "BRZ40.LEX", "BRZ.THS", "BRZDICT.LEX", "Brazilian Portuguese"},
    {"CFRPHON.ENV", "CFR04.CLX", "CFR68.LEX", "CFR95.THS", "CFRDICT.LEX", "Canadian French"},
    {"SGRPHON.ENV", "SGR04.CLX", "SGR85.LEX", "SGR96.THS", "SGRDICT.LEX", "Swiss German"},
    {"NYNPHON.ENV", "NYN04.CLX", "NYN47.LEX", "NYN.THS", "NYNDICT.LEX", "Norwegian (Nynorsk)"},
    {"FINPHON.ENV", "FIN04.CLX", "FIN49.LEX", "FIN.THS", "FINDICT.LEX", "Finnish"},
    {"CTLPHON.ENV", "CTL06.CLX", "CTL28.LEX", "CTL.THS", "CTLDICT.LEX", "Catalan Spanish"},
};

}  // namespace

bool IsWindowsNT() { return true; }

bool HasLargeFonts() {
  // primaryScreen needs a QGuiApplication, so a run without an application object, or with a plain
  // QCoreApplication, answers false here.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The half dot keeps a screen that reports slightly more than 96 from counting as enlarged: 96.3
  // is false, 120 is true.
  return screen != nullptr && screen->logicalDotsPerInchY() > 96.5;
}

// out must hold kSpellLanguageSize bytes; on every failure it is left as an empty string.
bool GetSpellCheckLanguage(char* out) {
  out[0] = '\0';
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kSpellCheckKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  // Passed in as the room in out, in bytes.
  std::uint32_t size = kSpellLanguageSize;
  std::uint32_t type = 0;
  const LSTATUS status =
      RegQueryValueEx(key, "Language", nullptr, &type, reinterpret_cast<unsigned char*>(out), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) {
    // The query may already have written to out, for instance a value of another type, so it is
    // emptied again.
    out[0] = '\0';
    return false;
  }
  // A stored text that fills the whole buffer need not bring its own NUL; its last byte is given
  // up for one.
  out[kSpellLanguageSize - 1] = '\0';
  return true;
}

// The table has no end marker, so callers must stop after kSpellLanguageCount rows.
const SpellLanguage* GetSpellLanguages() { return kLanguages; }

// The whole name must agree: "german" finds the German row, "Norwegian" alone finds none. The
// result points into the constant table and must not be freed.
const SpellLanguage* FindSpellLanguage(const char* name) {
  if (name == nullptr) return nullptr;
  for (const SpellLanguage& language : kLanguages) {
    if (strcasecmp(language.name, name) == 0) return &language;
  }
  return nullptr;
}

bool SpellDictionaryExists() {
  char name[kSpellLanguageSize];
  if (!GetSpellCheckLanguage(name)) return false;
  const SpellLanguage* language = FindSpellLanguage(name);
  if (language == nullptr) return false;
  // The names are joined without a separator, so the folder path has to end with one.
  return FileExists((GetProgramFolderPath() + language->main_dictionary).c_str());
}

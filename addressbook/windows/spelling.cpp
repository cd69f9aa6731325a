/*
 * Builds a spelling checker as two closures, one telling whether a dictionary was loaded and one
 * listing the misspelt words of a text with suggestions. Both closures share one Hunspell engine,
 * made once from the given files or from the pair FindSpellingDictionary locates. Text comes in as
 * Windows-1252, is split into words in Unicode, checked as UTF-8 and handed back as Windows-1252.
 * Built without Hunspell, the same closures exist but report no dictionary and no errors.
 */
#include "addressbook/windows/spelling.h"

#include <QLocale>
#include <QString>

#include <filesystem>
#include <memory>

#include "platform/codepage/cp1252.h"

#ifdef CRV_HAVE_HUNSPELL
#include <hunspell/hunspell.hxx>
#endif

namespace {

constexpr size_t kMostSuggestions = 5;

// Words are runs of letters, digits and apostrophes; words with digits are not
// checked.
std::vector<std::string> WordsOf(const QString& text)
{
    std::vector<std::string> words;
    QString word;
    bool digit = false;
    // Ends the current word. Outer apostrophes are taken as quotation marks and cut, inner ones
    // stay: 'don't' in quotes becomes don't. A word of apostrophes alone ends up empty and is
    // dropped, and so is one like mp3, whose digit flag is set.
    auto flush = [&] {
        while (word.endsWith('\'')) word.chop(1);
        while (word.startsWith('\'')) word.remove(0, 1);
        if (!word.isEmpty() && !digit) words.push_back(word.toStdString());
        word.clear();
        digit = false;
    };
    for (QChar c : text) {
        if (c.isLetterOrNumber() || c == '\'') {
            digit = digit || c.isDigit();
            word += c;
        } else {
            flush();
        }
    }
    // Text that ends in a letter has no separator to end its last word.
    flush();
    return words;
}

}  // namespace

std::string FindSpellingDictionary()
{
    const std::string language = QLocale().name().toStdString();
    // Folders are the outer loop, so all three names are tried in one folder before the next is
    // looked at.
    for (const char* folder : {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts"})
        for (const std::string& name : {language, std::string("en_US"), std::string("en_GB")}) {
            const std::filesystem::path dic = std::filesystem::path(folder) / (name + ".dic");
            // With an error code, a folder that cannot be read counts as having no dictionary
            // instead of throwing.
            std::error_code error;
            if (std::filesystem::exists(dic, error) &&
                std::filesystem::exists(std::filesystem::path(folder) / (name + ".aff"), error))
                return (std::filesystem::path(folder) / name).string();
        }
    return {};
}

SpellingChecker MakeHunspellChecker(const std::string& affixFile, const std::string& dictionaryFile)
{
    SpellingChecker checker;
#ifdef CRV_HAVE_HUNSPELL
    std::string aff = affixFile, dic = dictionaryFile;
    // One missing name replaces both, so that an affix file is not paired with a dictionary found
    // elsewhere.
    if (aff.empty() || dic.empty()) {
        const std::string base = FindSpellingDictionary();
        if (!base.empty()) aff = base + ".aff", dic = base + ".dic";
    }
    // Shared because the closures are copied along with the checker; the engine lives until the
    // last copy is gone. It stays null when either file is absent.
    std::shared_ptr<Hunspell> engine;
    std::error_code error;
    if (!aff.empty() && std::filesystem::exists(aff, error) && std::filesystem::exists(dic, error))
        engine = std::make_shared<Hunspell>(aff.c_str(), dic.c_str());
    checker.available = [engine] { return engine != nullptr; };
    checker.check = [engine](const std::string& text) {
        std::vector<std::pair<std::string, std::vector<std::string>>> misspelt;
        if (!engine) return misspelt;
        // The dictionaries are UTF-8; the note's text is Windows-1252.
        for (const std::string& word : WordsOf(AnsiToQString(text))) {
            if (engine->spell(word)) continue;
            std::vector<std::string> suggestions = engine->suggest(word);
            if (suggestions.size() > kMostSuggestions) suggestions.resize(kMostSuggestions);
            for (std::string& s : suggestions) s = QStringToAnsi(QString::fromStdString(s));
            misspelt.emplace_back(QStringToAnsi(QString::fromStdString(word)), std::move(suggestions));
        }
        return misspelt;
    };
#else
    (void)affixFile;
    (void)dictionaryFile;
    checker.available = [] { return false; };
    checker.check = [](const std::string&) {
        return std::vector<std::pair<std::string, std::vector<std::string>>>{};
    };
#endif
    return checker;
}

/*
 * Builds the title in two steps: the kinds that occur are worded and joined with commas, then that
 * string goes with the total into an outer format. A text that is not found falls back to a plain
 * literal.
 */
#include "addressbook/list/address_book_title.h"

#include "core/checked_format.h"
#include "core/text_store.h"

namespace {

constexpr int kTextOneIndividual = 5963;
constexpr int kTextIndividuals = 5911;
constexpr int kTextOneContact = 5964;
constexpr int kTextContacts = 5912;
constexpr int kTextAddressBookOneEntry = 5970;

}  // namespace

std::string AddressBookCountsTitle(int companies, int individuals, int contacts)
{
    const int total = companies + individuals + contacts;
    auto caption = [] {
        const char* text = GetText(kTextAddressBookCaption);
        return std::string(text ? text : "");
    };
    if (total == 0) return caption();
    std::string parts;
    const struct {
        int count, one, more;
    } kinds[] = {{companies, kTextOneCompany, kTextCompanies},
                 {individuals, kTextOneIndividual, kTextIndividuals},
                 {contacts, kTextOneContact, kTextContacts}};
    // With 2 companies, 0 individuals and 1 contact, the companies take their plural text and the
    // contact its singular, and the individuals leave no stray comma. The total 3 then picks the
    // plural outer text.
    for (const auto& kind : kinds) {
        if (kind.count == 0) continue;
        const char* format = GetText(kind.count == 1 ? kind.one : kind.more);
        if (!parts.empty()) parts += ", ";
        parts += FormatText(format ? format : "%d", kind.count);
    }
    const char* format = GetText(total == 1 ? kTextAddressBookOneEntry : kTextAddressBookCounts);
    return FormatText(format ? format : "%d: %s", total, parts.c_str());
}

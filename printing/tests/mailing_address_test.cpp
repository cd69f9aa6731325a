/*
 * Checks how ComposeMailingAddress turns an entry record, the user's placement settings and the
 * options of one job into the lines of a label or envelope. Tests start from the record Individual
 * builds, change single fields with Put and compare the lines returned, often as a whole vector,
 * so a line too many fails as well as a wrong one. The last test also goes through
 * FillMailingAddressFromText, whose lines are kept outside the test, read by index and freed at
 * its end.
 */
#include "print_fixture.h"

#include "printing/mailing_address.h"

#include <cstring>

#include "fixed_fields.h"

namespace {

// Jane Doe, buyer, at a company's address in Springfield.
EntryRecord Individual() {
    EntryRecord r;
    // Zeroing comes before the fields are filled, so those not set here, such as MrMs, are empty
    // text and add nothing to the address.
    std::memset(&r, 0, sizeof r);
    r.RecType[0] = '2';
    r.nameKind[0] = 'I';
    Put(r.Last_Name, "Doe");
    Put(r.First_Name, "Jane");
    Put(r.Position, "Buyer");
    Put(r.address1, "12 Main St.");
    Put(r.city, "Springfield");
    Put(r.state, "IL");
    Put(r.postalCode, "62701-1234");
    Put(r.country, "USA");
    return r;
}

// For tests that look at the lines alone: no company name, no field line, and a null pointer
// because the row of the bar code isn't wanted.
std::vector<std::string> Compose(const EntryRecord& r, MailingAddressSettings s, MailingAddressOptions o = {}) {
    return ComposeMailingAddress(r, false, "", s, o, "", nullptr);
}

using AddressLines = std::vector<std::string>;

}  // namespace

// Where the postal code and the country go, by the user's address format.
TEST_F(PrintFixture, AddressLinesFollowThePostalCodeAndCountryPlacement) {
    // Postal code 0 ends the city line, 1 takes a line of its own and 2 stands before the city.
    // Country 0 stays on the city line, while 1 and 2 give it its own line. These two differ only
    // when the postal code has its own line too: 1 puts the country above the code, 2 below it.
    struct Case {
        int postalCode, country;
        AddressLines lines;
    } cases[] = {
        {0, 0, {"Jane Doe", "Buyer", "12 Main St.", "Springfield, IL, USA  62701-1234"}},
        {0, 1, {"Jane Doe", "Buyer", "12 Main St.", "Springfield, IL  62701-1234", "USA"}},
        {0, 2, {"Jane Doe", "Buyer", "12 Main St.", "Springfield, IL  62701-1234", "USA"}},
        {1, 0, {"Jane Doe", "Buyer", "12 Main St.", "Springfield, IL, USA", "62701-1234"}},
        {1, 1, {"Jane Doe", "Buyer", "12 Main St.", "Springfield, IL", "USA", "62701-1234"}},
        {1, 2, {"Jane Doe", "Buyer", "12 Main St.", "Springfield, IL", "62701-1234", "USA"}},
        {2, 0, {"Jane Doe", "Buyer", "12 Main St.", "62701-1234 Springfield, IL, USA"}},
        {2, 1, {"Jane Doe", "Buyer", "12 Main St.", "62701-1234 Springfield, IL", "USA"}},
        {2, 2, {"Jane Doe", "Buyer", "12 Main St.", "62701-1234 Springfield, IL", "USA"}},
    };
    for (const Case& c : cases) {
        MailingAddressSettings s;
        s.postalCodePlacement = c.postalCode;
        s.countryPlacement = c.country;
        EXPECT_EQ(Compose(Individual(), s), c.lines) << "postal code " << c.postalCode << ", country " << c.country;
    }
}

TEST_F(PrintFixture, ThePostalFormUpperCasesAndKeepsTheDashOnlyOnThePostalCodeLine) {
    EntryRecord r = Individual();
    // The dash, periods, comma and number sign must all go, giving "12B MAIN ST 4", while the dash
    // in 62701-1234 stays.
    Put(r.address1, "12-B Main St., #4");
    MailingAddressSettings s;
    s.postalCodePlacement = 1;  // the postal form keeps the code on the city line all the same
    s.countryPlacement = 1;
    MailingAddressOptions o;
    o.postalForm = true;
    EXPECT_EQ(Compose(r, s, o), (AddressLines{"JANE DOE", "BUYER", "12B MAIN ST 4", "SPRINGFIELD IL  62701-1234", "USA"}));
}

TEST_F(PrintFixture, TheNameLineTakesTheTitleAndThePositionWhenAsked) {
    EntryRecord r = Individual();
    Put(r.MrMs, "Dr.");
    MailingAddressSettings s;
    s.positionOnNameLine = 1;
    const AddressLines lines = Compose(r, s);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Dr. Jane Doe, Buyer");
    // The street directly after the name line shows that the position isn't printed a second time.
    EXPECT_EQ(lines[1], "12 Main St.");
}

TEST_F(PrintFixture, AnEntryWithoutCityStateAndPostalCodeHasNoCityLine) {
    EntryRecord r = Individual();
    // With the country emptied as well, nothing is left for the city line, and the address must
    // end at the street without a blank line.
    Put(r.city, "");
    Put(r.state, "");
    Put(r.postalCode, "");
    Put(r.country, "");
    EXPECT_EQ(Compose(r, {}), (AddressLines{"Jane Doe", "Buyer", "12 Main St."}));
}

// A contact shows its company's name above its own with the contact-company
// setting, below it without; a contact of an individual always below.
TEST_F(PrintFixture, AContactShowsItsCompanyByTheSetting) {
    EntryRecord r = Individual();
    r.RecType[0] = '3';
    r.RecType[1] = '1';
    r.key.Contact_Number = 2;
    // Without a position, the two names and the street are the first three lines, which is all the
    // cases compare.
    Put(r.Position, "");
    struct Case {
        char parentKind;
        int contactCompany;
        AddressLines lines;
    } cases[] = {
        {'1', 1, {"Acme Ltd", "Jane Doe", "12 Main St."}},
        {'1', 0, {"Jane Doe", "Acme Ltd", "12 Main St."}},
        {'2', 1, {"Jane Doe", "Acme Ltd", "12 Main St."}},
    };
    for (const Case& c : cases) {
        // Replaces the parent kind set above: '1' is a contact of a company, '2' of an individual.
        r.RecType[1] = c.parentKind;
        MailingAddressSettings s;
        s.contactCompany = c.contactCompany;
        const AddressLines lines = ComposeMailingAddress(r, true, "Acme Ltd", s, {}, "", nullptr);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(AddressLines(lines.begin(), lines.begin() + 3), c.lines) << c.parentKind << " " << c.contactCompany;
    }
}

TEST_F(PrintFixture, TheBarcodeExtraAndFieldLinesComeFirst) {
    MailingAddressOptions o;
    o.barcode = true;
    o.extraLine = "Attn: Accounts";
    // Starts at a value that is no row, so the 0 expected below proves that the call stored the
    // index of the bar code's line.
    int barcode = -1;
    const AddressLines lines = ComposeMailingAddress(Individual(), false, "", {}, o, "Customer 17", &barcode);
    ASSERT_GE(lines.size(), 4u);
    // 6+2+7+0+1+1+2+3+4 = 26: the check digit makes 30; frame bars at both ends.
    EXPECT_EQ(lines[0], "s6270112344s");
    EXPECT_EQ(barcode, 0);
    EXPECT_EQ(lines[1], "Attn: Accounts");
    EXPECT_EQ(lines[2], "Customer 17");
    EXPECT_EQ(lines[3], "Jane Doe");
}

// Regression: the digits of a postal code with letters made a bar code of a
// number that is no ZIP code.
TEST_F(PrintFixture, APostalCodeWithLettersHasNoBarcodeLine) {
    MailingAddressOptions o;
    o.barcode = true;
    EntryRecord r = Individual();
    Put(r.postalCode, "V6B 1A1");
    // Starts at 5 so that -1 can only come from the call, which has to report "no bar code" and
    // not leave the variable as it was.
    int barcode = 5;
    const AddressLines lines = ComposeMailingAddress(r, false, "", {}, o, "", &barcode);
    EXPECT_EQ(barcode, -1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Jane Doe");
}

TEST_F(PrintFixture, AnAddressOfMoreThanThirteenLinesKeepsItsFirstThirteenEachWithinItsSlot) {
    MailingAddressOptions o;
    // Without a bar code the extra line is the first one, so its 300 characters show the cut to
    // kMailingLineLength in plain[0].
    o.extraLine = std::string(300, 'x');
    EntryRecord r = Individual();
    MailingAddressSettings s;
    s.postalCodePlacement = 1;
    s.countryPlacement = 1;
    const AddressLines plain = Compose(r, s, o);
    ASSERT_EQ(plain[0].size(), static_cast<std::size_t>(kMailingLineLength));
    FillMailingAddressFromText(std::string("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n"));
    // Indexes count from 0: of the fourteen lines given, index 12 holds "13", and index 13 gives
    // null because the fourteenth was dropped.
    EXPECT_STREQ(GetMailingAddressLine(12), "13");
    EXPECT_EQ(GetMailingAddressLine(13), nullptr);
    FreeMailingAddressLines();
}

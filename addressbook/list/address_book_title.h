#pragma once
// The Address Book view's title: its caption, or how many entries the list shows
// with the companies, individuals and contacts among them. The fixture generator
// words its summary the same way.

#include <string>

inline constexpr int kTextAddressBookCaption = 210;
inline constexpr int kTextAddressBookCounts = 935;
inline constexpr int kTextOneCompany = 5962;
inline constexpr int kTextCompanies = 5910;

// The title for the counts (text 935 with the parts, 5970 for a single entry, or text 210 when all are 0).
std::string AddressBookCountsTitle(int companies, int individuals, int contacts);

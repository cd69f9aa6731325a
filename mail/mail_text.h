#pragma once
// Small helpers the mail library's parts share: letters made capital the way the
// keyword comparisons of mail headers need (ASCII only), addresses without the
// "SMTP:" type some mail systems put in front, and GMime started once.

#include <string>
#include <string_view>

std::string UpperAscii(std::string text);
// The address without a leading "SMTP:" (compared with case, at the start only).
std::string WithoutSmtpPrefix(const std::string& address);
inline constexpr std::string_view kSmtpPrefix = "SMTP:";
// The Message-IDs ("<...>") of a header's text, separated by one blank: only
// tokens of printable ASCII without blanks or brackets inside, so that what a
// received header held cannot add a header or a line of its own to a reply.
std::string MessageIdList(std::string_view text);
// GMime's one-time start, before the first message is built or parsed.
void StartGMime();

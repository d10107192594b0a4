// Text to number conversions with a fixed syntax, independent of the C
// locale.
#pragma once

#include <cstdint>
#include <string_view>

// An integer as the edit boxes take it:
//   - leading spaces (code 32 only);
//   - then an optional "+" or "-" and one or more decimal digits whose value
//     lies in the signed 32-bit range;
//   - or, without a sign, "$", "x", "X", "0x" or "0X" and one to eight
//     hexadecimal digits, taken as an unsigned 32-bit value and read as
//     signed (eight F digits give -1);
//   - nothing after the digits, not even a space.
// Returns false, leaving value alone, for anything else.
bool StrToInt(std::string_view text, int32_t& value);

// A real number:
//   - leading spaces (code 32);
//   - an optional "+" or "-";
//   - decimal digits, optionally followed by a decimal separator and further
//     digits; at least one digit or the separator must be there, so the
//     separator alone reads as 0;
//   - optionally "E" or "e", an optional sign and the exponent's digits
//     (which may be absent: "1E" reads as 1);
//   - trailing spaces, and nothing else.
// separators lists the characters taken as the decimal separator (the
// locale's one, or both "." and "," where either is welcome). The value is
// rounded once to a 64-bit significand (ties to even) on every processor,
// whatever the width of long double; a value beyond that format's range
// fails. Returns false, leaving value alone, for anything else.
bool StrToFloat(std::string_view text, std::string_view separators, long double& value);

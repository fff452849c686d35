// What each fuzz target checks for one input, shared with the regular tests, which replay
// every kept input (corpus/<target>/) through the same checks. Each returns an empty text when
// the input was handled as it must be, else what went wrong. Crashes, leaks and undefined
// behaviour are the sanitizers' to catch.
#pragma once
#include <string>
#include <string_view>

// inflate_raw agrees with the plain decoder (reference_inflate.h) on output and error. The
// first two bytes set the output limit.
std::string check_inflate(std::string_view data);

// The package reader selects only safe paths and reads every selected file within its
// declared size.
std::string check_zip_reader(std::string_view data);

// canonical_json of a parsed document parses again to a value with the same canonical text.
std::string check_canonical_json(std::string_view data);

// parse_version, parse_int_text, from_hex, parse_hex32 and to_hex keep their promises.
std::string check_text_parsers(std::string_view data);

// The checks by target name ("inflate", "zip_reader", "canonical_json", "text_parsers").
using FuzzCheck = std::string (*)(std::string_view);
FuzzCheck fuzz_check_named(std::string_view target);

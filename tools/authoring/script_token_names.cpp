/*
 * Translates between token kinds and their spelling through one table, searched from the top in
 * either direction. Assembler and disassembler share it, so a changed word changes reading and
 * printing together.
 */
#include "tools/authoring/script_token_names.hpp"

#include "game/script/script_token.hpp"
#include "game/script/script_value.hpp"

#include <string>

namespace vorn::authoring {

namespace {

// The words are string literals, so the views tokenWord returns stay valid for the whole run.
struct TokenWord {
    std::uint16_t kind;
    const char* word;
};

// Words must be in the form foldName returns, because only the input is folded before comparing. A
// new operator also needs a branch in the assembler's word(), which recognises symbols by their
// characters before it looks them up here.
constexpr TokenWord tokenWords[] = {
    {token::Ignored, "ignored"},   {token::Handler, "handler"},    {token::Global, "global"},
    {token::Local, "local"},       {token::EndHandler, "endhandler"}, {token::Exit, "exit"},
    {token::If, "if"},             {token::EndIf, "endif"},        {token::Else, "else"},
    {token::Switch, "switch"},     {token::EndSwitch, "endswitch"}, {token::Case, "case"},
    {token::For, "for"},           {token::To, "to"},              {token::Step, "step"},
    {token::EndFor, "endfor"},     {token::While, "while"},        {token::EndWhile, "endwhile"},
    {token::OpenParen, "("},       {token::CloseParen, ")"},       {token::Comma, ","},
    {token::True, "true"},         {token::False, "false"},        {token::Not, "not"},
    {token::Return, "return"},     {token::Pass, "pass"},          {token::Me, "me"},
    {token::Target, "target"},     {token::DropLocal, "droplocal"}, {token::DropGlobal, "dropglobal"},
    {token::Plus, "+"},            {token::Minus, "-"},            {token::Times, "*"},
    {token::Divide, "/"},          {token::And, "and"},            {token::Or, "or"},
    {token::Concat, "&"},          {token::Equal, "="},            {token::NotEqual, "<>"},
    {token::Greater, ">"},         {token::Less, "<"},             {token::GreaterEqual, ">="},
    {token::LessEqual, "<="},
    {24001, "effect1"},  {24002, "effect2"},  {24003, "effect3"},  {24004, "effect4"},
    {24005, "effect5"},  {24006, "effect6"},  {24007, "effect7"},  {24008, "effect8"},
    {24009, "effect9"},  {24010, "effect10"}, {24011, "effect11"}, {24012, "effect12"},
    {24013, "effect13"}, {24014, "effect14"},
};

} // namespace

std::string_view tokenWord(std::uint16_t kind) {
    for (const TokenWord& entry : tokenWords)
        if (entry.kind == kind) return entry.word;
    // Empty is a normal answer: the disassembler then tries the command form and finally the raw
    // one.
    return {};
}

std::optional<std::uint16_t> wordToken(std::string_view word) {
    const std::string folded = foldName(word);
    for (const TokenWord& entry : tokenWords)
        if (folded == entry.word) return entry.kind;
    return std::nullopt;
}

} // namespace vorn::authoring

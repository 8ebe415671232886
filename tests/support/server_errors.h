// A server error in one line, and tables of such lines.
#pragma once

#include "diagnostics/exceptions.h"
#include "support/hex.h"

#include <gtest/gtest.h>

// "84030024 .\helpers\encoder(890): inserts", with "~" for the namespace that all servers share.
template <class Action>
std::string ErrorOf(Action action)
{
    try {
        action();
        return "no error";
    } catch (const Oxv::ServerApi::CException& exception) {
        const auto replace = [](std::string text, const std::string& what, const char* with) {
            const auto at = text.find(what);
            return at == std::string::npos ? text : text.replace(at, what.size(), with);
        };
        return Code(exception.GetCode()) + ' ' + replace(exception.GetLocation(), " : Error: ", ": ") +
               replace(exception.what(), "Oxv::ServerApi::", "~");
    }
}

// Each case is what came out, then what should have.
inline void ExpectEach(std::initializer_list<std::pair<std::string, std::string>> cases)
{
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

#include "logging/split_user_name.h"

#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

void SplitUserName(const std::wstring& name, std::wstring& domain, std::wstring& user) {
    domain.clear();
    user.clear();
    // Adjacent separators are not merged: two backslashes in a row give three parts and so
    // no name, rather than passing for a well-formed DOMAIN\user.
    std::vector<std::wstring> parts;
    boost::algorithm::split(parts, name, boost::algorithm::is_any_of(L"\\"),
                            boost::algorithm::token_compress_off);
    if (parts.size() == 2) {
        domain = std::move(parts[0]);
        user = std::move(parts[1]);
    }
}

#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>
#include <type_traits>
#include <string_view>
#include <unordered_map>
#include <vector>

// Numbers the distinct texts (subject codes, names) met while scanning many voucher lines, looked up
// by their raw UTF-8 bytes, so a text is turned into a QString once rather than once per line.
class CodeIndex {
public:
    int indexOf(QByteArrayView utf8)
    {
        const std::string_view key(utf8.data(), size_t(utf8.size()));
        const auto it = _indexes.find(key);
        if (it != _indexes.end())
            return it->second;
        const int index = int(_texts.size());
        _texts.push_back(QString::fromUtf8(utf8));
        _indexes.emplace(std::string(key), index);
        return index;
    }

    const QString &text(int index) const { return _texts[size_t(index)]; }
    int size() const { return int(_texts.size()); }
    // The texts by their numbers, handed over when the scan is done.
    std::vector<QString> takeTexts() && { return std::move(_texts); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    std::unordered_map<std::string, int, Hash, std::equal_to<>> _indexes;
    std::vector<QString> _texts;
};

// A value worked out once per distinct text (a month, a summary) rather than once per line.
template <class T> class TextMemo {
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> hands out no references");

public:
    // compute(text) makes the value the first time the text is met.
    template <class Compute> const T &get(QByteArrayView utf8, Compute compute)
    {
        const int index = _texts.indexOf(utf8);
        if (index == int(_values.size()))
            _values.push_back(compute(_texts.text(index)));
        return _values[size_t(index)];
    }

private:
    CodeIndex _texts;
    std::vector<T> _values;
};

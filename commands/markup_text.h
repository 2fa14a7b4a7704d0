// Text put into HTML or SVG: the five characters markup gives a meaning escaped as entities.
#pragma once

#include <string>
#include <string_view>

// `text` with & < > " and ' as &amp; &lt; &gt; &quot; and &apos;, safe in an element's text and
// in a quoted attribute of HTML and of XML alike.
std::string markup_escaped(std::string_view text);
// The same escaped text added to the end of `out`, for a picture written in one string.
void append_markup_escaped(std::string& out, std::string_view text);

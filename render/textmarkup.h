#pragma once

// Rebuilding a design's text for a page: the text written in the designer is a template in
// which "@field" inserts a field's value, "^field^" restyles the template text after it,
// "{condition|then|else}" keeps one part and "[item|separator]" repeats the item for each
// entry of a multiple-object source. "@@", "^^", "{{" and "[[" stand for the character.

#include "imaging/objects/imageobject.h"
#include "imaging/text/textformats.h"

#include <QString>

class CInfoSource;

// What a string of text-style directives ("//B", "//I-", "//C 255,0,0/", "//F Arial/",
// "//O 128/") asks for; a string without directives is read as a bare colour.
struct TextStyle {
    bool any = false;
    bool colourGiven = false;
    ovuImage::COLORREF colour = 0;
    bool opacityGiven = false;
    BYTE opacity = 255;
    bool fontGiven = false;
    QString font;
    // 0 not given, 1 on, -1 off.
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int strikeOut = 0;
};

TextStyle ParseTextStyle(const QString& directives);

// The style applied to a character format: the members it names set and marked in the
// mask. A font name longer than the format's face field is cut to fit.
void ApplyTextStyle(const TextStyle& style, ovuImage::TextCharFormat* format);

// Rebuilds a text object (anything answering ITextContent) from its template through the
// source and gives it a new content key. Objects without text are left alone. Failures of
// the object's calls raise its COM error.
void FillTextObject(const ovuImage::ImageObjectPtr& text, CInfoSource& source);

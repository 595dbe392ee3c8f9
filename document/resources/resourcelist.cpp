/*
 * Compares two coded entries; Code, Text and Value must all match.
 */
#include "document/resources/resourcelist.h"

bool operator==(const CCodedResourceEntry& a, const CCodedResourceEntry& b)
{
    return a.Code == b.Code && a.Text == b.Text && a.Value == b.Value;
}

#pragma once

// The form in which a face's recognition template is kept in a job: the 16-byte MD5 digest
// of the template, then the template scrambled under a key made from that digest. The
// document turns templates into this form before it stores faces and back when it hands
// faces out, so that the stores only ever see the stored form.

#include <QByteArray>

// An empty template stays empty.
QByteArray FaceTemplateToStored(const QByteArray& plain);
// A stored value shorter than the digest is an empty template. Raises CMyException
// (ERROR_INVALID_DATA) when the bytes do not give back a template with that digest.
QByteArray FaceTemplateFromStored(const QByteArray& stored);

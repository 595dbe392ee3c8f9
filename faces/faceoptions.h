#pragma once

// The options of face recognition that the checks of faces read, from the section
// "Settings" of the profile. Both are kept in hundredths and never written here.

// The score from which two face templates count as the same person; 0.9 by default.
double GetFaceTemplateSameOption();
// The eye estimate from which an eye counts as closed; 0.1 by default.
double GetFaceEyesClosedOption();

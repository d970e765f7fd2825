#ifndef REPORTQUESTIONS_H
#define REPORTQUESTIONS_H

// Lets report documents ask their questions (deleting objects) with the
// common message box. The program object calls it once at start.
void installReportQuestions();

#endif // REPORTQUESTIONS_H

// Whether the program is waiting for the user's answer: every interaction counts each question
// it asks (a box, a file dialog, a modal dialog) as open while it waits, so that work arriving
// from elsewhere in the meantime (a file handed over by a second start) can tell that it would
// run inside that question's wait.
#pragma once

namespace platform {

// The questions open now, on the user-interface thread.
int OpenQuestions();

// Counts one question as open for its lifetime.
class OpenQuestion {
 public:
  OpenQuestion();
  ~OpenQuestion();
  OpenQuestion(const OpenQuestion&) = delete;
  OpenQuestion& operator=(const OpenQuestion&) = delete;
};

}  // namespace platform

#include "platform/OpenQuestions.h"

namespace platform {
namespace {

int openQuestions = 0;  // touched on the user-interface thread only

}  // namespace

int OpenQuestions() { return openQuestions; }

OpenQuestion::OpenQuestion() { ++openQuestions; }

OpenQuestion::~OpenQuestion() { --openQuestions; }

}  // namespace platform

// The act-one program's orderly shutdown, run at the end of main and by the error reporter.
#pragma once

void Cleanup();

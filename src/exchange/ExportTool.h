// The "export" command of lumko-nib: a notebook file out to another format.
#pragma once

// Adds the command to the tool's table (see AddNibCommand).
void AddExportNibCommand();

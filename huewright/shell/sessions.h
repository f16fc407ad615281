#pragma once
// Session files: the options dialog's load and save buttons. Sessions are
// written and read through the XML component, created by its class
// identifier; when it cannot be created the program says so and changes
// nothing.

#include <string>

namespace huewright {

class Form3;

// {CE2E4226-494A-4DB2-9B45-7C8586CC01A3}, the component's XML object.
extern const char16_t kXmlObjectClsid[];

// Whether the XML object can be created; why not in reason.
bool xmlComponentAvailable(std::string& reason);

void chooseSessionToSave(Form3& dialog);
void chooseSessionToLoad(Form3& dialog);

} // namespace huewright

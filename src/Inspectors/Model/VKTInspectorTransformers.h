#pragma once

/*!
    The start-up registrations of the inspectors' model side: the yes/no and relation value
    transformers under their names, and the relations' derived word keys. The application calls
    it once at start, test suites in their set-up; calling it again changes nothing.
*/
namespace VKTInspectorTransformers {

void registerTransformers();

} // namespace VKTInspectorTransformers

/*
 * Holds one registrar script per class as text built into the library and picks one by its
 * resource number. Each script writes a versioned ProgID, a version-independent ProgID and the
 * CLSID entry that names the server module. The registrar fills in %MODULE% when a script is run,
 * so the text itself is never changed.
 */
#include "tessaryxml/com/registry_scripts.h"

namespace tessaryxml {
namespace {

// The CLSID stands in three places that must agree: under both ProgIDs and as the key below CLSID.
// NoRemove keeps the CLSID key, which all COM classes share, when the script is run to unregister;
// ForceRemove clears the class's own key before writing it anew.
constexpr std::string_view kTessaryXmlScript = R"(
HKCR
{
  TessaryXml.TessaryXml.1 = s 'TessaryXml Class'
  {
    CLSID = s '{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}'
  }
  TessaryXml.TessaryXml = s 'TessaryXml Class'
  {
    CLSID = s '{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}'
    CurVer = s 'TessaryXml.TessaryXml.1'
  }
  NoRemove CLSID
  {
    ForceRemove {CE2E4226-494A-4DB2-9B45-7C8586CC01A3} = s 'TessaryXml Class'
    {
      ProgID = s 'TessaryXml.TessaryXml.1'
      VersionIndependentProgID = s 'TessaryXml.TessaryXml'
      ForceRemove 'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'TypeLib' = s '{101F9C56-A0F3-455C-ABBB-191168ABCF94}'
    }
  }
}
)";

// Adds the control entries to the same layout. With the module at C:\x.dll, ToolboxBitmap32
// becomes "C:\x.dll, 101": the path, then a resource number in that module.
constexpr std::string_view kXmlFactoryScript = R"(
HKCR
{
  TessaryXml.XmlFactory.1 = s 'XmlFactory Class'
  {
    CLSID = s '{7FAB24D9-F81A-49A3-A0E9-A3198DEDF454}'
    'Insertable'
  }
  TessaryXml.XmlFactory = s 'XmlFactory Class'
  {
    CLSID = s '{7FAB24D9-F81A-49A3-A0E9-A3198DEDF454}'
    CurVer = s 'TessaryXml.XmlFactory.1'
  }
  NoRemove CLSID
  {
    ForceRemove {7FAB24D9-F81A-49A3-A0E9-A3198DEDF454} = s 'XmlFactory Class'
    {
      ProgID = s 'TessaryXml.XmlFactory.1'
      VersionIndependentProgID = s 'TessaryXml.XmlFactory'
      ForceRemove 'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      ForceRemove 'Control'
      ForceRemove 'Insertable'
      ForceRemove 'ToolboxBitmap32' = s '%MODULE%, 101'
      'MiscStatus' = s '0'
      {
        '1' = s '132497'
      }
      'TypeLib' = s '{101F9C56-A0F3-455C-ABBB-191168ABCF94}'
      'Version' = s '1.0'
    }
  }
}
)";

// Differs from the XmlFactory script only in names, CLSID and bitmap number, 105 here.
constexpr std::string_view kXmlPoolScript = R"(
HKCR
{
  TessaryXml.XmlPool.1 = s 'XmlPool Class'
  {
    CLSID = s '{8B340A5B-0902-4AAC-817F-93E2F59AF5B9}'
    'Insertable'
  }
  TessaryXml.XmlPool = s 'XmlPool Class'
  {
    CLSID = s '{8B340A5B-0902-4AAC-817F-93E2F59AF5B9}'
    CurVer = s 'TessaryXml.XmlPool.1'
  }
  NoRemove CLSID
  {
    ForceRemove {8B340A5B-0902-4AAC-817F-93E2F59AF5B9} = s 'XmlPool Class'
    {
      ProgID = s 'TessaryXml.XmlPool.1'
      VersionIndependentProgID = s 'TessaryXml.XmlPool'
      ForceRemove 'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      ForceRemove 'Control'
      ForceRemove 'Insertable'
      ForceRemove 'ToolboxBitmap32' = s '%MODULE%, 105'
      'MiscStatus' = s '0'
      {
        '1' = s '132497'
      }
      'TypeLib' = s '{101F9C56-A0F3-455C-ABBB-191168ABCF94}'
      'Version' = s '1.0'
    }
  }
}
)";

} // namespace

// The view points at a string literal, so nothing is copied and the caller has nothing to free.
std::string_view registryScript(int resourceId) {
  switch (resourceId) {
  case kRegistryTessaryXml:
    return kTessaryXmlScript;
  case kRegistryXmlFactory:
    return kXmlFactoryScript;
  case kRegistryXmlPool:
    return kXmlPoolScript;
  default:
    return {};
  }
}

} // namespace tessaryxml

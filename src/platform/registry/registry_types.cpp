/*
 * Maps roots, value type codes and status codes to fixed English texts for names and messages;
 * every text is a string literal with static lifetime.
 */
#include "platform/registry/registry_types.h"

std::string_view RegRootName(RegRoot root) {
  switch (root) {
    case RegRoot::CurrentUser:
      return "HKEY_CURRENT_USER";
    case RegRoot::LocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case RegRoot::ClassesRoot:
      return "HKEY_CLASSES_ROOT";
  }
  // This is reached only by a RegRoot holding a number outside its three enumerators.
  return "";
}

std::string_view RegTypeName(RegType type) {
  switch (type) {
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_DWORD:
      return "REG_DWORD";
    // REG_NONE and any code not defined here, such as 3, share this name.
    default:
      return "REG_NONE";
  }
}

std::string_view RegStatusText(RegStatus status) {
  switch (status) {
    case RegStatus::Ok:
      return "The operation completed successfully.";
    case RegStatus::NotFound:
      return "The system was unable to find the specified registry key or value.";
    case RegStatus::AccessDenied:
      return "Access is denied.";
    case RegStatus::WrongType:
      return "The value has another type than the one requested.";
    case RegStatus::InvalidParameter:
      return "The parameter is incorrect.";
    case RegStatus::TooDeep:
      // The 512 in this text repeats kMaxKeyDepth; changing one means changing the other.
      return "The key would be nested too deeply: keys nest at most 512 levels.";
    case RegStatus::StoreFailed:
      return "The registry database could not be read or written.";
    case RegStatus::KeyDeleted:
      return "The key has been deleted.";
    case RegStatus::HasSubkeys:
      return "The key has subkeys.";
  }
  // This is reached by a RegStatus cast from a number that is not one of its enumerators, such as
  // 3.
  return "Unknown error.";
}

#pragma once

#include <string>

#include "sim/service/CommandContext.h"

namespace sim {

// Payment commands: recharge types, signed recharge orders with vouchers (opened unpaid in the
// order book, credited when the payment app reports them paid), order details from the order's
// state, the player's usable vouchers and their discounts.
class PaymentCommands {
 public:
  static void addTo(CommandTable& table);
  // The server-signed order string the payment app takes; its third field names the order. An
  // order the book does not hold yet is opened there, with nothing to credit.
  static std::string orderString(CommandContext& ctx, const std::string& orderId, double fee,
                                 const std::string& subject);
};

}  // namespace sim

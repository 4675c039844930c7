#include "channel/bytes_in_flight.h"

#include <utility>

InFlightShare::InFlightShare(std::shared_ptr<BytesInFlight> count, uint64_t bytes)
    : count_(std::move(count)), bytes_(bytes) {
  if (count_) count_->Add(bytes_);
}

InFlightShare::~InFlightShare() {
  if (count_) count_->Remove(bytes_);
}

/*
 * Builds the eight JetStream limit rows from a JSSpec and reads them back into one. The row keys
 * written by jsLimitFields must match those jsLimitsFromEditor reads, or a renamed row silently
 * reads -1. The reader starts from a base the caller passes, so any field that has no row keeps
 * its value.
 */
#include "ui/actions/js_fields.h"

namespace corvane::ui {

std::vector<Field> jsLimitFields(const nsc::JSSpec& js) {
  return {
      bytesField("js_mem", "Max memory storage", js.MemStorage, "-1 unlimited, 0 none"),
      bytesField("js_disk", "Max disk storage", js.DiskStorage, "-1 unlimited, 0 none"),
      intField("js_streams", "Max streams", js.Streams, "-1 unlimited"),
      intField("js_consumers", "Max consumers", js.Consumers, "-1 unlimited"),
      intField("js_ack", "Max ack pending", js.MaxAckPending, "-1 unlimited (consumer setting)"),
      bytesField("js_mem_stream", "Max memory stream size", js.MemMaxStream, "-1 unlimited"),
      bytesField("js_disk_stream", "Max disk stream size", js.DiskMaxStream, "-1 unlimited"),
      boolField("js_bytes_req", "Streams must set max bytes", js.MaxBytesRequired, ""),
  };
}

nsc::JSSpec jsLimitsFromEditor(const Editor& ed, nsc::JSSpec base) {
  // The editor checked every row by its kind before OK, so a failed read
  // can only be a missing row.
  base.MemStorage = ed.bytes("js_mem").value_or(-1);
  // A cleared disk row gives DiskStorage -1, which the row hint shows as unlimited, so blanking a
  // limit lifts it rather than setting it to 0.
  base.DiskStorage = ed.bytes("js_disk").value_or(-1);
  base.Streams = ed.int64("js_streams").value_or(-1);
  base.Consumers = ed.int64("js_consumers").value_or(-1);
  base.MaxAckPending = ed.int64("js_ack").value_or(-1);
  base.MemMaxStream = ed.bytes("js_mem_stream").value_or(-1);
  base.DiskMaxStream = ed.bytes("js_disk_stream").value_or(-1);
  base.MaxBytesRequired = ed.on("js_bytes_req");
  return base;
}

}  // namespace corvane::ui
